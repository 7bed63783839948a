// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/portable_file_system.h"

#include "cli/portable_name.h"

namespace cli {

std::size_t PortableNameBytes(std::string_view fileSystem)
{
    // The names are compared exactly as written: "fat" or "vfat" counts as unknown and gets
    // NameMaxBytes (255), not Utf16NameMaxBytes (765).
    const bool countsUtf16
        = fileSystem == "FAT" || fileSystem == "exFAT" || fileSystem == "NTFS" || fileSystem == "exFAT or NTFS";
    return countsUtf16 ? Utf16NameMaxBytes : NameMaxBytes;
}

} // namespace cli
