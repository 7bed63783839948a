// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_trust.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Returns the part before the last slash: "a/b" gives "a", "b" gives "." and "/b" gives "/".
QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray &path)
{
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf('/') + 1);
}

bool WritableByGroupOrOthers(const struct stat &entry)
{
    return entry.st_mode & (S_IWGRP | S_IWOTH);
}

/** Closes a descriptor when it goes out of scope. */
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    { }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

SystemProgram Refused(SystemProgram::Verdict verdict, int error = 0)
{
    return {verdict, error, {}};
}

SystemProgram::Verdict OpenFailure(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return SystemProgram::Verdict::Missing;
    // O_NOFOLLOW meets a symbolic link.
    if (error == ELOOP)
        return SystemProgram::Verdict::NotRegularFile;
    return SystemProgram::Verdict::Unreadable;
}

bool ReadAll(int fd, QByteArray &bytes)
{
    // Reads 64 KiB at a time until read returns 0 at end of file, retrying reads that a signal
    // interrupts.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            bytes.append(buffer, count);
    }
}
} // namespace

bool IsTrustedToRun(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat file;
    struct stat folder;
    // lstat does not follow a symbolic link, so a link at the path fails S_ISREG below.
    if (::lstat(native.constData(), &file) != 0 || ::stat(FolderOf(native).constData(), &folder) != 0)
        return false;
    const bool fileIsOurs = S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && !WritableByGroupOrOthers(file);
    // A folder that others may write to is accepted only with the sticky bit, which keeps others
    // from renaming or removing this file.
    const bool folderIsGuarded = !(folder.st_mode & S_IWOTH) || (folder.st_mode & S_ISVTX);
    return fileIsOurs && folderIsGuarded;
}

SystemProgram ReadSystemProgram(const QString &path)
{
    using Verdict = SystemProgram::Verdict;
    const QByteArray native = QFile::encodeName(path);
    // The name is opened relative to this descriptor, and both checks below use fstat on the
    // descriptors, so they describe exactly what is read.
    const Descriptor folder(::open(FolderOf(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return Refused(OpenFailure(errno), errno);
    // Not blocking: a FIFO under the name is opened at once and refused below.
    const Descriptor file(
        ::openat(folder.get(), NameOf(native).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return Refused(OpenFailure(errno), errno);
    struct stat folderStatus;
    struct stat fileStatus;
    if (::fstat(folder.get(), &folderStatus) != 0 || ::fstat(file.get(), &fileStatus) != 0)
        return Refused(Verdict::Unreadable, errno);
    // The checks run in this order, so the first one that fails sets the verdict: a group-writable
    // file not owned by root reports WritableByOthers.
    if (!S_ISREG(fileStatus.st_mode))
        return Refused(Verdict::NotRegularFile);
    if (WritableByGroupOrOthers(fileStatus))
        return Refused(Verdict::WritableByOthers);
    if (folderStatus.st_mode & S_IWOTH)
        return Refused(Verdict::FolderWritableByOthers);
    if (fileStatus.st_uid != 0)
        return Refused(Verdict::NotOwnedByRoot);
    SystemProgram program{Verdict::Trusted, 0, {}};
    // st_size only sizes the reservation, and ReadAll keeps appending until end of file whatever
    // the size turns out to be.
    program.bytes.reserve(qsizetype(fileStatus.st_size));
    if (!ReadAll(file.get(), program.bytes))
        return Refused(Verdict::Unreadable, errno);
    return program;
}
