// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/app_error.h"

#include <QByteArray>
#include <QString>

/** What is left at a path in TEMP where the run puts a file that it runs. */
enum class StagedFile {
    Ours, ///< a file of the user's own that no one else could have changed
    Foreign, ///< an entry that may be someone else's and could not be replaced: never run it
};

/** Whether a file found at the path is used as it is when it passes the trust rule. */
enum class ExistingFile {
    KeepWhenTrusted,
    AlwaysReplace
};

/**
 * Puts a file that the run will run at a path in the TEMP folder. A file already there
 * that passes IsTrustedToRun is kept when the caller allows it; anything else there (a
 * link, another user's file, one that others could write) is removed and written
 * afresh with the bytes and permission bits, never through a link. Foreign when that
 * entry could not be replaced; AppError when there was nothing there and the file
 * cannot be written.
 */
StagedFile StageFile(const QByteArray &bytes, const QString &path, unsigned permissions, ExistingFile existing);

/**
 * Makes the conversion script afresh at the path, whatever is there: the text in the
 * system's 8-bit encoding, readable and writable by its owner alone (the shell reads it).
 */
StagedFile StageScript(const QString &text, const QString &path);

/** The error box's report of tools in TEMP that are someone else's: the run converts nothing. */
AppError ForeignToolsError(const QString &tempFolder);
