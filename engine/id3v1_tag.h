// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tag_field.h"

#include <filesystem>

namespace engine {

/**
 * The text fields of the ID3v1 tag in the last 128 bytes of `source` (title, artist, album, date,
 * comment), under libavformat's names, with their bytes as libavformat copies them: up to the
 * first NUL, trailing spaces cut. The tag declares no encoding; it is Latin-1 by convention.
 * Empty when the file has no such tag.
 */
TagFields ReadId3v1Text(const std::filesystem::path &source);

} // namespace engine
