// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

/**
 * A short note kept with a file by the file system (a user extended attribute), which travels with
 * the file's identity, not its name. File systems without such notes (FAT, exFAT) keep none:
 * writing then fails quietly and reading finds nothing.
 */
bool WriteFileNote(const std::filesystem::path &file, const std::string &name, const std::string &value) noexcept;
std::optional<std::string> ReadFileNote(const std::filesystem::path &file, const std::string &name);

} // namespace platform
