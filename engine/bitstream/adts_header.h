// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>

namespace engine {

/** The fields of one ADTS (raw AAC) frame header that a walk over the stream needs. */
struct AdtsHeader
{
    static constexpr std::size_t Size = 7; // without the optional CRC, which the frame length covers
    static constexpr int SamplesPerBlock = 1024;

    int sampleRate = 0;
    std::size_t frameLength = 0; // the whole frame's bytes, header included
    int blocks = 1; // raw data blocks in the frame, each SamplesPerBlock samples per channel
};

/** The header at `bytes` (at least AdtsHeader::Size of them); nothing when they start no valid frame. */
std::optional<AdtsHeader> ParseAdtsHeader(const unsigned char *bytes);

} // namespace engine
