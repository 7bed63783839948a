// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/read_only_file.h"
#include "platform/posix/positioned_read.h"
#include "platform/posix/stat_snapshot.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The exception's message is just the path; the generic category supplies the errno text.
[[noreturn]] void ThrowErrno(int error, const std::filesystem::path &path)
{
    throw std::system_error(error, std::generic_category(), path.string());
}

} // namespace

std::optional<FileSnapshot> SnapshotOf(const std::filesystem::path &path)
{
    struct stat status = {};
    // Any stat failure, not only a missing file, gives nothing.
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return SnapshotFromStatus(status);
}

std::optional<FileSnapshot> EntrySnapshotOf(const std::filesystem::path &path)
{
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return SnapshotFromStatus(status);
}

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path &path)
{
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device can act on it.
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        ThrowErrno(errno, path);
    // A folder reports EISDIR; a FIFO, device, socket or other non-regular kind reports ENODEV.
    if (!S_ISREG(status.st_mode))
        ThrowErrno(S_ISDIR(status.st_mode) ? EISDIR : ENODEV, path);
    // O_NONBLOCK in case the name was replaced by a FIFO in between; fstat below refuses it then.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        ThrowErrno(errno, path);
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        // If fstat itself failed, `status` still holds the regular result of the earlier stat, so
        // errno is kept; otherwise the name now leads to something else, reported as ENODEV. The
        // code is taken before close can change errno.
        const int error = S_ISREG(status.st_mode) ? errno : ENODEV;
        ::close(fd_);
        ThrowErrno(error, path);
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    // Taken from the open descriptor, so size() describes the file actually read rather than the
    // name checked first.
    opened_ = SnapshotFromStatus(status);
}

ReadOnlyFile::~ReadOnlyFile()
{
    ::close(fd_);
}

std::int64_t ReadOnlyFile::readAt(std::uint64_t offset, void *data, std::size_t count) const
{
    return PositionedRead(fd_, offset, data, count);
}

std::string ReadWholeFile(const ReadOnlyFile &file)
{
    // Sized once at open: bytes the file gained afterwards are not read.
    std::string bytes(file.size(), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The offset equals the bytes done so far, so a short read is continued where it stopped.
        const std::int64_t read = file.readAt(done, bytes.data() + done, bytes.size() - done);
        if (read < 0)
            throw std::system_error(static_cast<int>(-read), std::generic_category(), "cannot read the file");
        // Zero marks the end: the file shrank since opening, and the resize below trims the string
        // to what was read.
        if (read == 0)
            break;
        done += static_cast<std::size_t>(read);
    }
    bytes.resize(done);
    return bytes;
}

FileSnapshot ReadOnlyFile::now() const
{
    struct stat status = {};
    // A failed fstat gives a default, all-zero snapshot instead of an error.
    if (::fstat(fd_, &status) != 0)
        return {};
    return SnapshotFromStatus(status);
}

} // namespace platform
