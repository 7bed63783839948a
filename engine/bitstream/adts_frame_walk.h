// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/bitstream/mpeg_frame_scan.h"

#include <cstdint>
#include <optional>

namespace engine {

/** What a walk over a whole ADTS (raw AAC) stream counted. */
struct AdtsFrameCount
{
    std::int64_t frames = 0; // raw data blocks, each AdtsHeader::SamplesPerBlock samples per channel
    int sampleRate = 0;
};

/**
 * Walks the ADTS frames of a file of `size` bytes read through `read`: an ID3v2 tag at the start
 * is skipped, then frames of one sample rate must follow one another to the very end, as FFmpeg
 * and every AAC encoder write them. Nothing when anything else is met: a frame cut short, bytes
 * after the last frame, a change of rate, a read that fails, or no frame at all.
 */
std::optional<AdtsFrameCount> CountAdtsFrames(std::uint64_t size, const ReadBytesAt &read);

} // namespace engine
