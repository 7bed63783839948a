// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace platform {

/** pread at `offset`, repeated when a signal interrupts it: the bytes read, or -errno. */
inline std::int64_t PositionedRead(int fd, std::uint64_t offset, void *data, std::size_t count)
{
    for (;;) {
        const ssize_t read = ::pread(fd, data, count, static_cast<off_t>(offset));
        if (read >= 0)
            return read;
        if (errno != EINTR)
            return -errno;
    }
}

} // namespace platform
