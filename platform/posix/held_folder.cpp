// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/held_folder.h"

#include "platform/absolute_path.h"

#include <cerrno>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform {

namespace {

bool SameEntry(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

HeldFolder::HeldFolder(const std::filesystem::path &folder)
{
    path_ = AbsoluteNormalPath(folder);
    fd_ = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), path_.string());
    // The kernel resolves /proc/self/fd/N to the very folder the descriptor holds, even on a
    // detached mount, so a path through it acts as openat() on the descriptor would, and every
    // layer below keeps taking paths. Without /proc, paths are used as they are.
    const std::string reached = "/proc/self/fd/" + std::to_string(fd_);
    struct stat held = {};
    struct stat through = {};
    if (::fstat(fd_, &held) == 0 && ::stat(reached.c_str(), &through) == 0 && SameEntry(held, through))
        reachedRoot_ = reached;
}

HeldFolder::~HeldFolder()
{
    ::close(fd_);
}

std::filesystem::path HeldFolder::reach(const std::filesystem::path &below) const
{
    if (reachedRoot_.empty())
        return below;
    const std::filesystem::path relative = below.lexically_relative(path_);
    if (relative.empty() || *relative.begin() == "..")
        return below;
    return relative == "." ? std::filesystem::path(reachedRoot_) : std::filesystem::path(reachedRoot_) / relative;
}

std::string HeldFolder::describe(std::string text) const
{
    if (reachedRoot_.empty())
        return text;
    const std::string own = path_.string();
    std::size_t at = 0;
    while ((at = text.find(reachedRoot_, at)) != std::string::npos) {
        // Only the whole descriptor number: /proc/self/fd/3 is not the start of /proc/self/fd/31.
        const std::size_t end = at + reachedRoot_.size();
        if (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            at = end;
            continue;
        }
        text.replace(at, reachedRoot_.size(), own);
        at += own.size();
    }
    return text;
}

bool HeldFolder::reachable() const
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && SameEntry(held, named);
}

bool HeldFolder::answersWithin(std::chrono::milliseconds wait) const
{
    // statfs always reaches the file system itself (a FUSE daemon), where a stat may be answered
    // from the kernel's cache. The thread has a descriptor of its own, as it may outlive this one.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    auto answered = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = answered->get_future();
    std::thread([fd, answered] {
        struct statfs system = {};
        const bool ok = ::fstatfs(fd, &system) == 0;
        ::close(fd);
        answered->set_value(ok);
    }).detach();
    return answer.wait_for(wait) == std::future_status::ready && answer.get();
}

} // namespace platform
