// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/read_only_file.h"

#include <sys/stat.h>

namespace platform {

/** The snapshot that `status`, as stat, lstat or fstat filled it, gives. */
inline FileSnapshot SnapshotFromStatus(const struct stat &status)
{
    constexpr std::int64_t NsPerSecond = 1000000000;
    FileSnapshot snapshot;
    snapshot.device = static_cast<std::uint64_t>(status.st_dev);
    snapshot.inode = static_cast<std::uint64_t>(status.st_ino);
    snapshot.size = static_cast<std::uint64_t>(status.st_size);
    snapshot.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * NsPerSecond + status.st_mtim.tv_nsec;
    snapshot.changedNs = static_cast<std::int64_t>(status.st_ctim.tv_sec) * NsPerSecond + status.st_ctim.tv_nsec;
    return snapshot;
}

} // namespace platform
