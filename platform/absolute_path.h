// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace platform {

/**
 * `path` against the working folder, lexically normal ("a/./b/../c" is "a/c") and without a
 * trailing separator ("/music/" and "/music" name one folder). Links are not resolved. When the
 * working folder cannot be read, `path` itself made normal. Never throws.
 */
std::filesystem::path AbsoluteNormalPath(const std::filesystem::path &path);

} // namespace platform
