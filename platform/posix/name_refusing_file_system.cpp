// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/name_refusing_file_system.h"

#include "platform/absolute_path.h"

#include <array>
#include <optional>
#include <utility>

namespace platform {

namespace {

bool IsFuse(std::string_view type)
{
    return type == "fuse" || type == "fuseblk" || type.starts_with("fuse.");
}

// The existing folder that `folder` is or would be made in.
std::filesystem::path NearestExistingFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::path existing = AbsoluteNormalPath(folder);
    while (!std::filesystem::is_directory(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    return existing;
}

} // namespace

std::string NameRefusingFileSystem(const MountEntry &mount)
{
    constexpr std::array<std::pair<std::string_view, std::string_view>, 10> known{{
        {"vfat", "FAT"},
        {"msdos", "FAT"},
        {"fuse.fusefat", "FAT"},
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
    if (!IsFuse(mount.type))
        return {};
    // A FUSE driver names its mount as it likes; the device or image it serves tells.
    if (std::string name = BootSectorFileSystem(mount.source); !name.empty())
        return name;
    // exfat-fuse and ntfs-3g mount a block device as fuseblk without saying which they are.
    return mount.type == "fuseblk" ? "exFAT or NTFS" : std::string();
}

std::string NameRefusingFileSystemOf(const std::filesystem::path &folder)
{
    const std::optional<MountEntry> mount = MountHolding(folder);
    if (!mount)
        return {};
    std::string name = NameRefusingFileSystem(*mount);
    if (name.empty() && IsFuse(mount->type)
        && RefusesQuestionMarkInNames(NearestExistingFolder(folder)).value_or(false))
        name = NameRefusingFileSystemUnnamed;
    return name;
}

bool IgnoresLetterCase(const std::filesystem::path &folder)
{
    return !NameRefusingFileSystemOf(folder).empty();
}

} // namespace platform
