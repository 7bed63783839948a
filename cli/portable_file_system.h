// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

/**
 * The most bytes a portable name may take on `fileSystem` (a platform::NameRefusingFileSystem
 * answer): FAT, exFAT and NTFS count 255 UTF-16 units, however many bytes they are; anywhere else,
 * and where the file system is not known, Linux's 255 bytes.
 */
std::size_t PortableNameBytes(std::string_view fileSystem);

} // namespace cli
