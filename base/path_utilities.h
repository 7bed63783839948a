// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/path_style.h"

#include <QString>

/** The text up to and including the last separator; empty when there is none. */
QString GetFolderPart(const QString &path, PathStyle style = NativePathStyle);
/** The text after the last separator; the whole text when there is none. */
QString GetFileNamePart(const QString &path, PathStyle style = NativePathStyle);
/**
 * The text before its last dot when that dot is not the first character; the text
 * unchanged otherwise. The dot may belong to a folder name.
 */
QString StripExtension(const QString &text);
/**
 * Collapses doubled separators in one left-to-right pass over pairs. A leading run of
 * separators becomes the network prefix (two backslashes) in Windows style and a
 * single slash in POSIX style.
 */
QString NormalizePath(const QString &path, PathStyle style = NativePathStyle);
/**
 * The path with a leading "~" standing alone or before a separator replaced by the home
 * folder, as a shell reads it ("~/Music" is "/home/x/Music"); any other text, "~x" and a
 * "~" further in among them, comes back unchanged, as it does when the home folder is empty.
 */
QString ExpandHomeFolder(const QString &path, const QString &homeFolder, PathStyle style = NativePathStyle);
