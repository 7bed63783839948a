// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded with LD_PRELOAD, makes writes into one folder fail as on a full disk, for any user: the
// regular files below FAILING_WRITES_FOLDER (a canonical path) take FAILING_WRITES_ROOM bytes in
// all, then every write to them fails with ENOSPC. A write that would pass the room is cut short
// at it, as the kernel cuts one short on a file system that fills.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void *, size_t);

std::atomic<long long> written{0};

bool BelowTheFolder(int fd)
{
    const char *folder = std::getenv("FAILING_WRITES_FOLDER");
    struct stat status;
    if (!folder || !*folder || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0)
        return false;
    target[length] = '\0';
    const std::size_t prefix = std::strlen(folder);
    return std::strncmp(target, folder, prefix) == 0 && target[prefix] == '/';
}

} // namespace

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    static const auto real = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
    if (size > 0 && BelowTheFolder(fd)) {
        const char *roomText = std::getenv("FAILING_WRITES_ROOM");
        const long long room = roomText ? std::atoll(roomText) : 0;
        const auto wanted = static_cast<long long>(size);
        const long long before = written.fetch_add(wanted);
        if (before >= room) {
            written.fetch_sub(wanted);
            errno = ENOSPC;
            return -1;
        }
        if (before + wanted > room) {
            written.fetch_sub(before + wanted - room);
            size = static_cast<size_t>(room - before);
        }
    }
    return real(fd, data, size);
}
