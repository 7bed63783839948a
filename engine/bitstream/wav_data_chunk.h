// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/bitstream/mpeg_frame_scan.h"

#include <cstdint>
#include <optional>

namespace engine {

/** Where a WAV file's sample data starts and the size its header gives it. */
struct WavDataChunk
{
    std::uint64_t offset = 0; // of the first sample byte
    std::uint32_t headerSize = 0;
    std::uint64_t fileSize = 0;
};

/**
 * The data chunk of a RIFF WAVE file of `size` bytes read through `read`; nothing when it is no
 * WAV file, has no data chunk or a read falls short.
 */
std::optional<WavDataChunk> FindWavDataChunk(std::uint64_t size, const ReadBytesAt &read);

/**
 * True when the data size in the header cannot be the real one, so the samples are read to the
 * end of the file: the size runs past the file's end, or it is a value a decoder writes when it
 * could not know the size: 0x80000000 (what `lame --decode` writes for 2 GiB and more) or
 * 0xFFFFFFFF (a stream that could not be rewound).
 */
bool HasBogusDataSize(const WavDataChunk &chunk);

} // namespace engine
