// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mount_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// Mount table fields write space, tab, newline and backslash as octal escapes (\040).
std::string Unescaped(const std::string &field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3
                && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

bool Contains(const std::filesystem::path &folder, const std::filesystem::path &path)
{
    const auto [stop, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return stop == folder.end() || (std::next(stop) == folder.end() && stop->empty());
}

} // namespace

std::optional<MountEntry> FindMount(std::string_view mountInfo, unsigned major, unsigned minor,
                                    const std::filesystem::path &path)
{
    const std::string device = std::to_string(major) + ':' + std::to_string(minor);
    std::optional<MountEntry> found;
    std::istringstream lines{std::string(mountInfo)};
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                       std::istream_iterator<std::string>()};
        const auto separator = std::find(words.begin(), words.end(), "-");
        if (words.size() < 6 || separator == words.end() || std::distance(separator, words.end()) < 3
            || words[2] != device)
            continue;
        MountEntry entry{Unescaped(words[4]), Unescaped(*(separator + 1)), Unescaped(*(separator + 2))};
        if (!Contains(entry.mountPoint, path))
            continue;
        if (!found || entry.mountPoint.size() >= found->mountPoint.size())
            found = std::move(entry);
    }
    return found;
}

std::optional<MountEntry> MountHolding(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path existing = std::filesystem::absolute(path, error).lexically_normal();
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    const std::filesystem::path resolved = std::filesystem::canonical(existing, error);
    struct stat status
    { };
    if (error || ::stat(resolved.c_str(), &status) != 0)
        return std::nullopt;
    std::ifstream table("/proc/self/mountinfo");
    const std::string text{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
    return FindMount(text, major(status.st_dev), minor(status.st_dev), resolved);
}

std::string BootSectorFileSystem(const std::filesystem::path &device)
{
    // Only a block device is opened: a source such as a FIFO would never answer.
    struct stat status
    { };
    if (::stat(device.c_str(), &status) != 0 || !S_ISBLK(status.st_mode))
        return {};
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    char sector[90] = {};
    const ssize_t read = ::pread(fd, sector, sizeof sector, 0);
    ::close(fd);
    if (read < static_cast<ssize_t>(sizeof sector))
        return {};
    const std::string_view name(sector + 3, 8);
    if (name == "EXFAT   ")
        return "exFAT";
    if (name == "NTFS    ")
        return "NTFS";
    // FAT12/16 name their type at 54, FAT32 at 82.
    if (std::string_view(sector + 54, 3) == "FAT" || std::string_view(sector + 82, 3) == "FAT")
        return "FAT";
    return {};
}

} // namespace platform
