// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace cli {

/**
 * `name` (one path component; bytes that are no UTF-8 read as Latin-1) made valid on FAT, exFAT and NTFS: ? : * " < > |
 * \ and control characters become _, trailing dots and spaces go, a reserved device name (CON, PRN, AUX, NUL, COM1-9,
 * LPT1-9, with or without an extension, any case) gains _ before its extension, and a name longer than 255 UTF-16 units
 * is cut on a character boundary, keeping its extension. A name that would be empty becomes _.
 */
std::string PortableName(std::string_view name);

} // namespace cli
