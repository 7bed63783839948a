// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/staged_file.h"

#include "base/file_utilities.h"
#include "platform/file_system.h"
#include "platform/file_trust.h"

StagedFile StageFile(const QByteArray &bytes, const QString &path, unsigned permissions, ExistingFile existing)
{
    // Checked before writing, so that a failed write can tell an entry that was already there from
    // a folder where nothing could be written.
    const bool found = EntryExists(path);
    // An existing entry is kept only when the caller allows it and it passes the trust rule;
    // anything else falls through and is rewritten.
    if (found && existing == ExistingFile::KeepWhenTrusted && IsTrustedToRun(path))
        return StagedFile::Ours;
    try {
        WriteOwnFile(bytes, path, permissions);
    } catch (const AppError &) {
        // What is there may have been planted by someone else, even in between.
        if (found || EntryExists(path))
            return StagedFile::Foreign;
        throw;
    }
    return StagedFile::Ours;
}

StagedFile StageScript(const QString &text, const QString &path)
{
    // AlwaysReplace means the script is rewritten on every run, even when a trusted copy is
    // already there.
    return StageFile(text.toLocal8Bit(), path, 0600, ExistingFile::AlwaysReplace);
}

AppError ForeignToolsError(const QString &tempFolder)
{
    return AppError(ErrorNumber::PermissionDenied,
                    QStringLiteral("The tools in the TEMP folder %1 belong to someone else and cannot be replaced. "
                                   "They are not run, and nothing was converted.")
                        .arg(tempFolder));
}
