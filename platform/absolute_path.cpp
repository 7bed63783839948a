// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/absolute_path.h"

#include <system_error>

namespace platform {

std::filesystem::path AbsoluteNormalPath(const std::filesystem::path &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If the working folder cannot be read, the path as given is made normal instead.
    std::filesystem::path normal = (error ? path : absolute).lexically_normal();
    // lexically_normal keeps a trailing separator as an empty file name; parent_path drops it. The
    // root "/" has no relative path, so it is kept.
    if (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return normal;
}

} // namespace platform
