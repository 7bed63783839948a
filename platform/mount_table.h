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
 * The file system that a block device or an image file holds, by its boot sector: "exFAT", "NTFS"
 * or "FAT" (as FUSE mounts such as exfat-fuse's and ntfs-3g's fuseblk leave it unsaid); empty when
 * unknown, unreadable, or `source` is no absolute path to a device or a regular file.
 */
std::string BootSectorFileSystem(const std::filesystem::path &source);

/**
 * Whether the file system holding the existing `folder` refuses a name with "?" that it takes
 * without: tried by making and removing two hidden files there. Nothing when no file can be made
 * there (no permission, read-only, full).
 */
std::optional<bool> RefusesQuestionMarkInNames(const std::filesystem::path &folder);

} // namespace platform
