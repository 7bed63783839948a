// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mount_table.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace cli {

/** What is said of a file system that refuses some names but is not known by name. */
inline constexpr std::string_view NameRefusingFileSystemUnnamed = "a file system that refuses some names";

/**
 * "FAT", "exFAT" or "NTFS" when `mount` is one of the file systems that refuse some names: by its
 * type (vfat, msdos, exfat, ntfs, ntfs3 and FUSE drivers of them) or, for any FUSE mount, by the
 * boot sector of its source when that is a readable device or image ("exFAT or NTFS" for a
 * fuseblk mount whose device cannot be read); empty for any other.
 */
std::string NameRefusingFileSystem(const platform::MountEntry &mount);

/**
 * NameRefusingFileSystem of the mount that holds `folder` (or its nearest existing ancestor); a
 * FUSE mount it cannot name is tried there with a name holding "?", and one that refuses it is
 * NameRefusingFileSystemUnnamed.
 */
std::string NameRefusingFileSystemOf(const std::filesystem::path &folder);

/**
 * The most bytes a portable name may take on `fileSystem` (a NameRefusingFileSystem answer): FAT,
 * exFAT and NTFS count 255 UTF-16 units, however many bytes they are; anywhere else, and where the
 * file system is not known, Linux's 255 bytes.
 */
std::size_t PortableNameBytes(std::string_view fileSystem);

} // namespace cli
