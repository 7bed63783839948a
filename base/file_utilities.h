// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// File helpers for native paths. The silent ones swallow every failure: a caller
// learns of success by the result or by looking for the file.

/** True when the path's last-modified time can be read. */
bool PathExists(const QString &path);
/** True when the path's attributes carry the directory bit; false when they cannot be read. */
bool FolderExists(const QString &path);
/**
 * True when the path names an existing entry that is not a folder and opens as a
 * file (read permission is not needed). Never fails.
 */
bool FileExists(const QString &path);
/** The Windows-style attribute value (see ReadFileAttributes); throws AppError when unreadable. */
int FileAttributes(const QString &path);

/** Yields to the event loop, then deletes the file, falling back to ForceDeleteFile. Silent. */
void RemoveFile(const QString &path);
/** Deletes the file even when it is read-only; throws AppError on failure. */
void ForceDeleteFile(const QString &path);

/**
 * Copies when neither path is blank, the normalised source exists as a file and
 * the normalised target's folder exists. Silent.
 */
void CopyFileChecked(const QString &source, const QString &target);
/**
 * Copies source over target, keeping the source's permission bits. The target is
 * replaced in one step, so a failed copy leaves it as it was; a read-only target is
 * not replaced. Silent.
 */
void CopyFileUnchecked(const QString &source, const QString &target);

/** Creates or truncates the file and writes the text as UTF-8; throws AppError. */
void WriteTextFile(const QString &text, const QString &path);
/** Creates or truncates the file and writes the bytes unchanged; throws AppError. */
void WriteBinaryFile(const QByteArray &bytes, const QString &path);

/**
 * Calls visit with the whole content of a regular file, mapped into memory rather than
 * read where the system allows; false, without a call, when the file cannot be opened.
 */
bool VisitFileBytes(const QString &path, const std::function<void(QByteArrayView)> &visit);

/**
 * Replaces whatever entry is at the path (a link itself, never its target) by a new
 * file of the user's own with the bytes and exactly the permission bits; throws AppError.
 */
void WriteOwnFile(const QByteArray &bytes, const QString &path, unsigned permissions);
