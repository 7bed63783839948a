// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist/file_name_array.h"

#include <QString>
#include <QStringList>

class Dialogs;

/**
 * Appends to dirs every searchable sub-folder of its entries, level by level: all
 * children of the given entries (grouped by parent, in name order), then all of
 * theirs, and so on. Entries end with the separator. An entry whose folder cannot
 * be listed (permission denied, path not found) is removed; an entry of 260
 * characters or more is not searched; a sub-folder whose name is that long or has
 * bad characters is skipped with everything below it. A folder already walked
 * through another path (a symbolic link) is not walked again, so link loops end.
 * Yields to the event loop while it walks; an unexpected failure shows the error
 * box and the walk goes on.
 */
void GetSubDirectories2016(QStringList &dirs, bool recurse, Dialogs &dialogs);

/**
 * True when a folder name holds a code point below 32, from 127 to 159, or "?", or
 * text with no file-name form: an unpaired surrogate, or the replacement character
 * that stands for bytes that were not UTF-8. An empty name is fine.
 */
bool HasBadChars(const QString &name);

/**
 * The names of the files in a folder (with or without the trailing separator) that
 * match a pattern with the wildcards * and ? (see FileNamePattern), hidden files
 * included, folders never, each passing FileExists; in name order. A folder that is
 * missing or may not be read has no files; other listing failures throw AppError.
 */
FileNameArray GetFilesInDirectory(const QString &folder, const QString &pattern);
