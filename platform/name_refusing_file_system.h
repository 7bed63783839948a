// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mount_table.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/** What is said of a file system that refuses some names but is not known by name. */
inline constexpr std::string_view NameRefusingFileSystemUnnamed = "a file system that refuses some names";

/** The printable characters that FAT, exFAT and NTFS refuse in a name (control characters are refused too). */
inline constexpr std::string_view RefusedNameCharacters = "?:*\"<>|\\/";

/**
 * "FAT", "exFAT" or "NTFS" when `mount` is one of the file systems that refuse some names: by its
 * type (vfat, msdos, exfat, ntfs, ntfs3 and FUSE drivers of them) or, for any FUSE mount, by the
 * boot sector of its source when that is a readable device or image ("exFAT or NTFS" for a
 * fuseblk mount whose device cannot be read); empty for any other.
 */
std::string NameRefusingFileSystem(const MountEntry &mount);

/**
 * NameRefusingFileSystem of the mount that holds `folder` (or its nearest existing ancestor); a
 * FUSE mount it cannot name is tried there with a name holding "?", and one that refuses it is
 * NameRefusingFileSystemUnnamed.
 */
std::string NameRefusingFileSystemOf(const std::filesystem::path &folder);

/**
 * Whether names in `folder` that differ only in letter case name one file: so on the file systems
 * that refuse some names (NameRefusingFileSystemOf), as FAT and exFAT always do and Windows does
 * on NTFS. Names there are compared case-folded (ComparablePath), whatever identity the file
 * system gives each spelling: through FUSE each gets an inode number of its own.
 */
bool IgnoresLetterCase(const std::filesystem::path &folder);

} // namespace platform
