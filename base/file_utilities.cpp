// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_utilities.h"

#include "base/app_error.h"
#include "base/path_utilities.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

namespace {
bool IsBlank(const QString &text)
{
    // Only spaces count, as the runtime's trim removes nothing else.
    for (const QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

/** The failure of creating a file: a missing folder on the way is "Path not found". */
AppError WriteError(int errnoValue)
{
    return errnoValue == ENOENT ? AppError(ErrorNumber::PathNotFound) : AppError::fromErrno(errnoValue);
}
} // namespace

bool PathExists(const QString &path)
{
    qint64 modified = 0;
    return ReadModifiedTime(path, modified) == 0;
}

bool FolderExists(const QString &path)
{
    int attributes = 0;
    return ReadFileAttributes(path, attributes) == 0 && (attributes & FileAttribute::Directory);
}

bool FileExists(const QString &path)
{
    return OpensAsFile(path);
}

int FileAttributes(const QString &path)
{
    int attributes = 0;
    if (const int error = ReadFileAttributes(path, attributes))
        throw AppError::fromErrno(error);
    return attributes;
}

void RemoveFile(const QString &path)
{
    QCoreApplication::processEvents();
    if (DeleteFileEntry(path) == 0)
        return;
    try {
        ForceDeleteFile(path);
    } catch (const AppError &) { }
}

void ForceDeleteFile(const QString &path)
{
    // A file's own write permission does not guard it against deletion on POSIX,
    // so unlinking already removes a read-only file.
    if (const int error = DeleteFileEntry(path))
        throw AppError::fromErrno(error);
}

void CopyFileChecked(const QString &source, const QString &target)
{
    if (IsBlank(target) || IsBlank(source))
        return;
    const QString from = NormalizePath(source);
    const QString to = NormalizePath(target);
    if (FileExists(from) && FolderExists(GetFolderPart(to)))
        CopyFileUnchecked(from, to);
}

void CopyFileUnchecked(const QString &source, const QString &target)
{
    // Replacing in one step would get past a read-only target, which an overwrite
    // in place is refused; keep that protection.
    int attributes = 0;
    if (ReadFileAttributes(target, attributes) == 0
        && (attributes & (FileAttribute::ReadOnly | FileAttribute::Directory)))
        return;
    CopyFileReplacing(source, target);
}

void WriteTextFile(const QString &text, const QString &path)
{
    // The system's 8-bit text: UTF-8 on POSIX, the ANSI code page on Windows.
    WriteBinaryFile(text.toLocal8Bit(), path);
}

void WriteBinaryFile(const QByteArray &bytes, const QString &path)
{
    if (const int error = WriteFileBytes(path, bytes))
        throw WriteError(error);
}

bool VisitFileBytes(const QString &path, const std::function<void(QByteArrayView)> &visit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() == 0) {
        visit({});
        return true;
    }
    if (uchar *mapped = file.map(0, file.size())) {
        visit(QByteArrayView(mapped, file.size()));
        file.unmap(mapped);
        return true;
    }
    visit(file.readAll());
    return true;
}

void WriteOwnFile(const QByteArray &bytes, const QString &path, unsigned permissions)
{
    if (const int error = ReplaceWithOwnFile(path, bytes, permissions))
        throw WriteError(error);
}
