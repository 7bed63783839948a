// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/staged_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Paths of the temporary files not yet committed, readable from a signal handler: a slot is
// claimed by one writer (Free -> Filling), filled, then published (Live); a handler only reads
// Live slots. Without a free slot a file is simply not listed (more jobs than slots).
enum SlotState : int {
    Free,
    Filling,
    Live,
};
struct Slot
{
    std::atomic<int> state{Free};
    char path[PATH_MAX]{};
};
std::array<Slot, 512> liveFiles;

int Register(const std::string &path) noexcept
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < static_cast<int>(liveFiles.size()); ++i) {
        int expected = Free;
        if (liveFiles[i].state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(liveFiles[i].path, path.c_str(), path.size() + 1);
            liveFiles[i].state.store(Live, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void Unregister(int slot) noexcept
{
    if (slot >= 0)
        liveFiles[slot].state.store(Free, std::memory_order_release);
}

[[noreturn]] void ThrowErrno(int error, const std::string &what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// The permissions an ordinary newly created file gets (mkstemp makes it private).
mode_t DefaultFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

StagedFile::StagedFile(std::filesystem::path target)
    : target_(std::move(target))
{
    const std::filesystem::path folder = target_.parent_path();
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0)
        ThrowErrno(errno, "cannot create the output file in '" + (folder.empty() ? "." : folder.string()) + "'");
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    temporary_ = pattern;
    slot_ = Register(pattern);
}

StagedFile::~StagedFile()
{
    if (!committed_)
        discard();
}

int StagedFile::write(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

long long StagedFile::seek(long long offset, int whence)
{
    const off_t position = ::lseek(fd_, offset, whence);
    return position < 0 ? -errno : position;
}

void StagedFile::commit()
{
    if (::fchmod(fd_, DefaultFileMode()) != 0 || ::fsync(fd_) != 0)
        ThrowErrno(errno, "cannot write '" + target_.string() + "'");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        ThrowErrno(errno, "cannot write '" + target_.string() + "'");
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        ThrowErrno(errno, "cannot replace '" + target_.string() + "'");
    committed_ = true;
    // Listed until after the rename: a handler that runs in between finds the name gone, harmlessly.
    Unregister(slot_);
}

void StagedFile::discard() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    Unregister(slot_);
}

void RemoveStagedFilesNow() noexcept
{
    for (Slot &slot : liveFiles) {
        if (slot.state.load(std::memory_order_acquire) == Live)
            ::unlink(slot.path);
    }
}

} // namespace platform
