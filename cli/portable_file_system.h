// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mount_table.h"

#include <filesystem>
#include <string>

namespace cli {

/**
 * "FAT", "exFAT" or "NTFS" when `mount` is one of the file systems that refuse some names (vfat,
 * msdos, exfat, ntfs, ntfs3 and their FUSE forms; a fuseblk mount by its device's boot sector,
 * "exFAT or NTFS" when that cannot be read); empty for any other.
 */
std::string NameRefusingFileSystem(const platform::MountEntry &mount);

/** NameRefusingFileSystem of the mount that holds `folder` (or its nearest existing ancestor). */
std::string NameRefusingFileSystemOf(const std::filesystem::path &folder);

} // namespace cli
