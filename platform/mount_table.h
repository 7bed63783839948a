// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/** One mount of the mount table. */
struct MountEntry
{
    std::string mountPoint;
    std::string type; // "ext4", "vfat", "exfat", "fuseblk", "fuse.exfat", ...
    std::string source; // the device or what stands for it
};

/**
 * The mount in `mountInfo` (the text of /proc/self/mountinfo) that holds `path`, a resolved
 * absolute path on the device `major`:`minor`: among the mounts of that device, the one whose
 * mount point is the longest that contains `path` (the last mounted when two are equal).
 */
std::optional<MountEntry> FindMount(std::string_view mountInfo, unsigned major, unsigned minor,
                                    const std::filesystem::path &path);

/** The mount that holds `path` or, when it does not exist yet, its nearest existing ancestor. */
std::optional<MountEntry> MountHolding(const std::filesystem::path &path);

/**
 * The file system a block device holds by its boot sector's name: "exFAT", "NTFS" or "FAT" (as
 * fuseblk mounts of exfat-fuse and ntfs-3g leave it unsaid); empty when unknown or unreadable.
 */
std::string BootSectorFileSystem(const std::filesystem::path &device);

} // namespace platform
