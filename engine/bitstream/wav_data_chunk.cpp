// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/wav_data_chunk.h"

#include "engine/bitstream/byte_order.h"

#include <array>
#include <cstring>

namespace engine {

std::optional<WavDataChunk> FindWavDataChunk(std::uint64_t size, const ReadBytesAt &read)
{
    // A read counts only when it returns every byte asked for; a short read, the end of the file
    // or a negative failure all give false.
    const auto readWhole = [&read](std::uint64_t offset, auto &bytes) {
        return read(offset, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
    };
    std::array<unsigned char, 12> riff{};
    if (!readWhole(0, riff) || std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavDataChunk chunk;
    chunk.fileSize = size;
    // Chunks start after the 12 bytes "RIFF", its size and "WAVE"; that RIFF size is never
    // checked.
    std::uint64_t position = riff.size();
    std::array<unsigned char, 8> header{};
    // Gives up with nothing once fewer than 8 bytes remain for another chunk header.
    while (position + header.size() <= chunk.fileSize) {
        if (!readWhole(position, header))
            return std::nullopt;
        const std::uint32_t chunkSize = LittleEndian32(header.data() + 4);
        position += header.size();
        if (std::memcmp(header.data(), "data", 4) == 0) {
            chunk.offset = position;
            // Kept as the header states it, unchecked here; HasBogusDataSize judges it against
            // fileSize.
            chunk.headerSize = chunkSize;
            return chunk;
        }
        // A chunk of 17 bytes whose header is read at 12 puts the next header at 20 + 17 + 1 = 38.
        position += chunkSize + (chunkSize & 1); // chunks are padded to an even size
    }
    return std::nullopt;
}

bool HasBogusDataSize(const WavDataChunk &chunk)
{
    // The sum is taken in 64 bits, so it cannot wrap: data at 44 claiming 1000 bytes in a 500-byte
    // file is bogus.
    return chunk.headerSize == 0x80000000u || chunk.headerSize == 0xFFFFFFFFu
        || chunk.offset + chunk.headerSize > chunk.fileSize;
}

} // namespace engine
