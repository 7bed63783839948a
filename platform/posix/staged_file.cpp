// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/staged_file.h"
#include "platform/file_mode.h"
#include "platform/posix/positioned_read.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <system_error>

#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// The program's name marks its own temporary files, so that no other file is taken for a stale one.
constexpr std::string_view RandomPart = ".tallowmere-XXXXXX";
constexpr std::string_view Marker = ".tallowmere-";
constexpr std::size_t RandomLength = 6;
// The characters a temporary name adds to its target's: the leading dot and RandomPart.
constexpr std::size_t AddedLength = 1 + RandomPart.size();

// ".NAME.XXXXXX"; with `shortened`, the name's stem loses as many characters as the frame adds, so
// that the temporary name is no longer than the target's, in bytes and in UTF-16 units alike.
std::string TemporaryName(const std::filesystem::path &target, bool shortened)
{
    std::string stem = target.stem().string();
    const std::string extension = target.extension().string();
    if (shortened) {
        for (std::size_t cut = 0; cut < AddedLength && !stem.empty(); ++cut) {
            // Whole UTF-8 characters go: the continuation bytes (10xxxxxx), then the lead byte.
            while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
                stem.pop_back();
            if (!stem.empty())
                stem.pop_back();
        }
    }
    return "." + stem + extension + std::string(RandomPart);
}

// Locks the new file against RemoveStaleStagedFiles; false when a cleaner removed it first.
bool LockedAndStillThere(int fd)
{
    struct stat status = {};
    return ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0;
}

void SyncFolder(const std::filesystem::path &folder) noexcept
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // best effort: some file systems cannot sync a folder
    ::close(fd);
}

} // namespace

StagedFile::StagedFile(std::filesystem::path target)
    : target_(std::move(target))
{
    const std::filesystem::path folder = target_.parent_path();
    for (bool shortened = false;;) {
        std::string pattern = (folder / TemporaryName(target_, shortened)).string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0 && errno == ENAMETOOLONG && !shortened) {
            shortened = true;
            continue;
        }
        if (fd_ < 0)
            ThrowErrno(errno, "cannot create the output file in '" + (folder.empty() ? "." : folder.string()) + "'");
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
        if (!LockedAndStillThere(fd_)) {
            ::close(fd_);
            continue;
        }
        temporary_ = pattern;
        break;
    }
    slot_ = Register(temporary_.string());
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

long long StagedFile::readAt(unsigned long long offset, void *data, std::size_t count) const
{
    return PositionedRead(fd_, offset, data, count);
}

int StagedFile::resize(unsigned long long size)
{
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

void StagedFile::sync()
{
    if (::fsync(fd_) != 0)
        ThrowErrno(errno, "cannot write '" + target_.string() + "'");
}

void StagedFile::commit(Publish publish)
{
    if (const int error = SetModeWhereKept(fd_, mode_ >= 0 ? static_cast<mode_t>(mode_) : DefaultFileMode()))
        ThrowErrno(error, "cannot write '" + target_.string() + "'");
    if (::fsync(fd_) != 0)
        ThrowErrno(errno, "cannot write '" + target_.string() + "'");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        ThrowErrno(errno, "cannot write '" + target_.string() + "'");
    this->publish(publish);
    committed_ = true;
    // Listed until after the rename: a handler that runs in between finds the name gone, harmlessly.
    Unregister(slot_);
    SyncFolder(target_.parent_path());
}

void StagedFile::publish(Publish publish)
{
    const std::string taken = "another file appeared under the name '" + target_.string() + "'";
    if (publish == Publish::Replace) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            ThrowErrno(errno, "cannot replace '" + target_.string() + "'");
        return;
    }
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        ThrowErrno(EEXIST, taken);
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        ThrowErrno(errno, "cannot name '" + target_.string() + "'");
    // A file system without an exclusive rename: a hard link takes the name only while it is free.
    if (::link(temporary_.c_str(), target_.c_str()) == 0) {
        ::unlink(temporary_.c_str());
        return;
    }
    if (errno == EEXIST)
        ThrowErrno(EEXIST, taken);
    // Nor hard links (FAT, exFAT): an exclusive create claims the name, then the file replaces the claim.
    const int claim = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        ThrowErrno(errno, errno == EEXIST ? taken : "cannot name '" + target_.string() + "'");
    ::close(claim);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(target_.c_str());
        ThrowErrno(error, "cannot name '" + target_.string() + "'");
    }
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

namespace {

bool IsRandomPart(std::string_view text)
{
    return text.size() == RandomLength
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// ".NAME.EXT.tallowmere-XXXXXX" for one of the extensions.
bool IsStagedName(std::string_view name, const std::vector<std::string> &extensions)
{
    const std::size_t frame = Marker.size() + RandomLength;
    if (name.size() < 1 + frame || name.front() != '.' || !IsRandomPart(name.substr(name.size() - RandomLength))
        || name.substr(name.size() - frame, Marker.size()) != Marker)
        return false;
    const std::string_view stemAndExtension = name.substr(1, name.size() - frame - 1);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string &extension) { return stemAndExtension.ends_with(extension); });
}

} // namespace

std::vector<std::string> RemoveStaleStagedFiles(const std::filesystem::path &folder,
                                                const std::vector<std::string> &extensions)
{
    std::vector<std::string> removed;
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        return removed;
    while (const dirent *entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (!IsStagedName(name, extensions))
            continue;
        const int fd = ::openat(::dirfd(listing.get()), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        // Only this user's own; a live writer holds the lock until its file is renamed or removed.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(::dirfd(listing.get()), name.c_str(), 0) == 0)
            removed.push_back(name);
        ::close(fd);
    }
    return removed;
}

} // namespace platform
