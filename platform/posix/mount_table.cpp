// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mount_table.h"

#include "platform/absolute_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    std::filesystem::path existing = AbsoluteNormalPath(path);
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

std::string BootSectorFileSystem(const std::filesystem::path &source)
{
    // Only a block device or a regular file (an image) is opened: a source such as a FIFO would
    // never answer, and a relative "source" is a driver's name, not a path.
    struct stat status
    { };
    if (!source.is_absolute() || ::stat(source.c_str(), &status) != 0
        || !(S_ISBLK(status.st_mode) || S_ISREG(status.st_mode)))
        return {};
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    unsigned char sector[512] = {};
    const ssize_t read = ::pread(fd, sector, sizeof sector, 0);
    ::close(fd);
    // FAT, exFAT and NTFS boot sectors all end in 55 AA.
    if (read < static_cast<ssize_t>(sizeof sector) || sector[510] != 0x55 || sector[511] != 0xAA)
        return {};
    const auto text = [&](std::size_t offset, std::size_t size) {
        return std::string_view(reinterpret_cast<const char *>(sector) + offset, size);
    };
    if (text(3, 8) == "EXFAT   ")
        return "exFAT";
    if (text(3, 8) == "NTFS    ")
        return "NTFS";
    // FAT12/16 name their type at 54, FAT32 at 82.
    if (text(54, 3) == "FAT" || text(82, 3) == "FAT")
        return "FAT";
    return {};
}

std::optional<bool> RefusesQuestionMarkInNames(const std::filesystem::path &folder)
{
    // A pair of names that differ by one "?": the plain one shows that the folder takes new files.
    std::string plain = (folder / ".tallowmere-probe-XXXXXX").string();
    const int fd = ::mkstemp(plain.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    const std::string marked = plain + "?";
    const int markedFd = ::open(marked.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int error = errno;
    ::unlink(plain.c_str());
    if (markedFd >= 0) {
        ::close(markedFd);
        ::unlink(marked.c_str());
        return false;
    }
    // Drivers tell it differently: EINVAL, EPERM, even ENOENT.
    return error != EEXIST && error != EDQUOT && error != ENOSPC;
}

} // namespace platform
