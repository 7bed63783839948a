// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tag_field.h"

#include <filesystem>

namespace engine {

/**
 * The fields of the ID3v1 tag in the last 128 bytes of `source`, under libavformat's names: the
 * text fields (title, artist, album, date, comment) with their bytes as libavformat copies them,
 * up to the first NUL, trailing spaces cut; the ID3v1.1 track number in decimal; and "genre" with
 * an empty value when the tag names one, since libavformat names it from its own list. The tag
 * declares no encoding; it is Latin-1 by convention. Empty when the file has no such tag.
 */
TagFields ReadId3v1Text(const std::filesystem::path &source);

} // namespace engine
