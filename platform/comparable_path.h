// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace platform {

/**
 * A path to compare destinations and sources by: its folders (and the file itself, when it exists)
 * resolved through their links; with `foldCase`, case-folded as a file system that ignores letter
 * case compares names (CaseFolded).
 */
std::filesystem::path ComparablePath(const std::filesystem::path &path, bool foldCase);

} // namespace platform
