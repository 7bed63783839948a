// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace engine {

/**
 * Why the ID3v2 tag at the start of `source` was not carried over, or empty when there is none
 * or it was read: its header is malformed or runs past the end of the file, or libavformat read
 * nothing from it (`tagsRead` false). The audio after it converts either way.
 */
std::string Id3TagProblem(const std::filesystem::path &source, bool tagsRead);

} // namespace engine
