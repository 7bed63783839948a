// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>

namespace engine {

/**
 * The album art a folder holds beside its audio: the first of cover, folder, front and album, each
 * with .jpg, .jpeg or .png, any letter case, that is a regular file. Nothing when there is none.
 */
std::optional<std::filesystem::path> FindFolderCover(const std::filesystem::path &folder);

} // namespace engine
