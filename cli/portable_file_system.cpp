// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/portable_file_system.h"

#include <array>
#include <string_view>
#include <utility>

namespace cli {

std::string NameRefusingFileSystem(const platform::MountEntry &mount)
{
    constexpr std::array<std::pair<std::string_view, std::string_view>, 9> known{{
        {"vfat", "FAT"},
        {"msdos", "FAT"},
        {"exfat", "exFAT"},
        {"fuse.exfat", "exFAT"},
        {"fuse.exfat-fuse", "exFAT"},
        {"ntfs", "NTFS"},
        {"ntfs3", "NTFS"},
        {"fuse.ntfs-3g", "NTFS"},
        {"fuse.ntfs", "NTFS"},
    }};
    for (const auto &[type, name] : known)
        if (mount.type == type)
            return std::string(name);
    if (mount.type == "fuseblk") {
        const std::string name = platform::BootSectorFileSystem(mount.source);
        return name.empty() ? "exFAT or NTFS" : name;
    }
    return {};
}

std::string NameRefusingFileSystemOf(const std::filesystem::path &folder)
{
    const std::optional<platform::MountEntry> mount = platform::MountHolding(folder);
    return mount ? NameRefusingFileSystem(*mount) : std::string();
}

} // namespace cli
