// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_note.h"

#include <array>

#include <sys/xattr.h>

namespace platform {

namespace {
// Puts every note in the user namespace, so a note "origin" is stored as "user.origin".
std::string AttributeName(const std::string &name)
{
    return "user." + name;
}
} // namespace

bool WriteFileNote(const std::filesystem::path &file, const std::string &name, const std::string &value) noexcept
{
    // Building the attribute name can throw on allocation; noexcept demands the catch, which turns
    // that into false.
    try {
        return ::setxattr(file.c_str(), AttributeName(name).c_str(), value.data(), value.size(), 0) == 0;
    } catch (...) {
        return false;
    }
}

std::optional<std::string> ReadFileNote(const std::filesystem::path &file, const std::string &name)
{
    // A note longer than 256 bytes fails with ERANGE and reads as absent.
    std::array<char, 256> value{};
    const ssize_t size = ::getxattr(file.c_str(), AttributeName(name).c_str(), value.data(), value.size());
    if (size < 0)
        return std::nullopt;
    return std::string(value.data(), static_cast<std::size_t>(size));
}

} // namespace platform
