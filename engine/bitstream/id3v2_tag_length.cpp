// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/id3v2_tag_length.h"

#include <cstring>

namespace engine {

// Bytes 0 to 2 must be "ID3"; bytes 3 and 4 (version, revision) must not be 0xFF.
std::uint64_t Id3v2TagLength(const unsigned char *header)
{
    if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF)
        return 0;
    constexpr unsigned char FooterFlag = 0x10; // the header repeated after the frames
    std::uint64_t size = 0;
    for (std::uint64_t i = 6; i < Id3v2HeaderSize; ++i) {
        if (header[i] & 0x80)
            return 0;
        // Each size byte adds 7 bits, since its high bit is always clear here; bytes 00 00 02 01
        // give 2 << 7 | 1 = 257.
        size = size << 7 | header[i];
    }
    // With 257 that is 10 + 257 = 267 bytes, or 277 when flag bit 0x10 is set.
    return Id3v2HeaderSize + size + ((header[5] & FooterFlag) ? Id3v2HeaderSize : 0);
}

} // namespace engine
