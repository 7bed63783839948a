// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/wav_data_chunk.h"

#include <array>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

std::uint32_t LittleEndian32(const unsigned char *bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t(bytes[3]) << 24);
}

} // namespace

std::optional<WavDataChunk> FindWavDataChunk(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char *>(riff.data()), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0
        || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    WavDataChunk chunk;
    chunk.fileSize = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t position = riff.size();
    std::array<unsigned char, 8> header{};
    while (position + header.size() <= chunk.fileSize) {
        in.seekg(static_cast<std::streamoff>(position));
        if (!in.read(reinterpret_cast<char *>(header.data()), header.size()))
            return std::nullopt;
        const std::uint32_t size = LittleEndian32(header.data() + 4);
        position += header.size();
        if (std::memcmp(header.data(), "data", 4) == 0) {
            chunk.offset = position;
            chunk.headerSize = size;
            return chunk;
        }
        position += size + (size & 1); // chunks are padded to an even size
    }
    return std::nullopt;
}

bool HasBogusDataSize(const WavDataChunk &chunk)
{
    return chunk.headerSize == 0x80000000u || chunk.headerSize == 0xFFFFFFFFu
        || chunk.offset + chunk.headerSize > chunk.fileSize;
}

} // namespace engine
