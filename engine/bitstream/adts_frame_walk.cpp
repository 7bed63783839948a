// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/adts_frame_walk.h"

#include "engine/bitstream/adts_header.h"

#include <vector>

namespace engine {

std::optional<AdtsFrameCount> CountAdtsFrames(std::uint64_t size, const ReadBytesAt &read)
{
    // Read in large blocks: the headers are seven bytes some hundreds apart.
    std::vector<unsigned char> block(256 * 1024);
    std::uint64_t blockStart = 0;
    std::size_t blockSize = 0;
    // Returns a pointer into `block` when the range is already held. Otherwise it refills a whole
    // block starting at `position`. It gives null when the read yields fewer than `count` bytes,
    // including a failed read, which counts as zero. The pointer is good only until the next call.
    const auto bytesAt = [&](std::uint64_t position, std::size_t count) -> const unsigned char * {
        if (position < blockStart || position + count > blockStart + blockSize) {
            const std::int64_t got = read(position, block.data(), block.size());
            blockStart = position;
            blockSize = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (count > blockSize)
                return nullptr;
        }
        return block.data() + (position - blockStart);
    };

    AdtsFrameCount count;
    std::uint64_t position = 0;
    // A file shorter than 10 bytes has no ID3v2 tag to skip, so the walk starts at 0.
    if (const unsigned char *tag = size >= 10 ? bytesAt(0, 10) : nullptr)
        position = Id3v2TagLength(tag);
    while (position < size) {
        const unsigned char *p = bytesAt(position, AdtsHeader::Size);
        const std::optional<AdtsHeader> header = p ? ParseAdtsHeader(p) : std::nullopt;
        // The first frame fixes the sample rate; a later frame with another rate ends the walk
        // with nothing.
        if (!header || (count.sampleRate != 0 && count.sampleRate != header->sampleRate))
            return std::nullopt;
        count.sampleRate = header->sampleRate;
        count.frames += header->blocks;
        // ParseAdtsHeader refuses a frame length below the header size, so each step moves
        // forward.
        position += header->frameLength;
    }
    // A last frame running past the end leaves position beyond size, which is refused like
    // trailing bytes.
    if (position != size || count.frames == 0)
        return std::nullopt;
    return count;
}

} // namespace engine
