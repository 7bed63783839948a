// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_trust.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}
} // namespace

bool IsTrustedToRun(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat file;
    struct stat folder;
    if (::lstat(native.constData(), &file) != 0 || ::stat(FolderOf(native).constData(), &folder) != 0)
        return false;
    const bool fileIsOurs
        = S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && !(file.st_mode & (S_IWGRP | S_IWOTH));
    const bool folderIsGuarded = !(folder.st_mode & S_IWOTH) || (folder.st_mode & S_ISVTX);
    return fileIsOurs && folderIsGuarded;
}
