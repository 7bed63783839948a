// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tag_field.h"

#include <filesystem>

namespace engine {

/**
 * The text items of an APEv2 tag at the end of `source`, or just before an ID3v1 tag there, as
 * taggers write it after MP3 audio (libavformat's MP3 demuxer does not read it). Values are UTF-8
 * as the tag declares; several values of one item are joined with "; ". Binary items (cover art)
 * and links are passed over. Empty when there is no tag or it is damaged.
 */
TagFields ReadApeTag(const std::filesystem::path &source);

} // namespace engine
