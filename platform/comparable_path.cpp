// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/comparable_path.h"

#include "platform/case_folding.h"

namespace platform {

std::filesystem::path ComparablePath(const std::filesystem::path &path, bool foldCase)
{
    std::error_code error;
    // Resolves links through the part that exists, so a path not made yet still compares.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    // Without the disk, only dots and separators are tidied.
    if (error)
        resolved = path.lexically_normal();
    if (!foldCase)
        return resolved;
    return CaseFolded(resolved.native());
}

} // namespace platform
