// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/adts_header.h"

#include <array>

namespace engine {

std::optional<AdtsHeader> ParseAdtsHeader(const unsigned char *p)
{
    static constexpr std::array<int, 13> rates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                               22050, 16000, 12000, 11025, 8000,  7350};
    // The sync word and layer 0; the MPEG version bit may be either.
    if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return std::nullopt;
    const std::size_t rateIndex = (p[2] >> 2) & 0x0F;
    const std::size_t length = ((p[3] & 0x03u) << 11) | (p[4] << 3) | (p[5] >> 5);
    if (rateIndex >= rates.size() || length < AdtsHeader::Size)
        return std::nullopt;
    return AdtsHeader{rates[rateIndex], length, (p[6] & 0x03) + 1};
}

} // namespace engine
