// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

/** The most bytes Linux takes for one name where the kernel or the file system counts bytes (NAME_MAX). */
inline constexpr std::size_t NameMaxBytes = 255;
/** The most bytes a name of 255 UTF-16 units takes in UTF-8: FAT, exFAT and NTFS count units only. */
inline constexpr std::size_t Utf16NameMaxBytes = 255 * 3;

/**
 * `name` (one path component; bytes that are no UTF-8 read as Latin-1) made valid on FAT, exFAT and NTFS: ? : * " < > |
 * \ and control characters become _, trailing dots and spaces go, a reserved device name (CON, PRN, AUX, NUL, COM1-9,
 * LPT1-9, with or without an extension, any case) gains _ before its extension, and a name longer than 255 UTF-16 units
 * or `maxBytes` bytes is cut on a character boundary, keeping its extension. A name that would be empty becomes _.
 */
std::string PortableName(std::string_view name, std::size_t maxBytes = NameMaxBytes);

/** The most UTF-16 units one name takes on FAT, exFAT and NTFS. */
inline constexpr std::size_t MaxUtf16Units = 255;
/** The UTF-16 units `text` (UTF-8; other bytes count one unit each) takes. */
std::size_t Utf16Length(std::string_view text);
/** The longest start of `text` within `units` UTF-16 units and `bytes` bytes, ending on a character boundary. */
std::string_view CutToFit(std::string_view text, std::size_t units, std::size_t bytes);

} // namespace cli
