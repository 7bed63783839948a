// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/riff_chunks.h"

namespace engine {

// Hands TagLib's RIFF reader the byte order: big-endian for AIFF, little-endian for WAV.
RiffChunks::RiffChunks(TagLib::IOStream *stream, bool bigEndian)
    : TagLib::RIFF::File(stream, bigEndian ? BigEndian : LittleEndian)
{ }

std::string RiffChunks::name(unsigned i) const
{
    const TagLib::ByteVector id = chunkName(i);
    // Sized copy, so every byte of the ID is kept.
    return std::string(id.data(), id.size());
}

} // namespace engine
