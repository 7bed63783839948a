// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/bitstream/mpeg_frame_scan.h"

#include <cstdint>
#include <optional>

namespace engine {

/** Where an APEv2 tag lies in a file. */
struct ApeTagSpan
{
    std::uint64_t offset = 0; // its header's first byte, or its items' when it has no header
    std::uint64_t size = 0; // header (when present), items and footer
    std::uint64_t itemsOffset = 0;
    std::uint64_t itemsSize = 0;
    std::uint32_t itemCount = 0;
};

/**
 * The APEv2 tag at the end of a file of `size` bytes read through `read`, or just before an ID3v1
 * tag there, as taggers write it after MP3 audio. Nothing when there is none or its footer cannot
 * be right (a size past the start of the file, or above 16 MB).
 */
std::optional<ApeTagSpan> FindApeTag(std::uint64_t size, const ReadBytesAt &read);

} // namespace engine
