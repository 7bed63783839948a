// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr long MinBitRateKbps = 8;
inline constexpr long MaxBitRateKbps = 1536;

/** The bit rate in bit/s that a command line's whole number of kbit/s names; nothing when out of range. */
std::optional<long> BitRateFromKbpsText(std::string_view text);

/**
 * The most bit/s the AAC encoder puts into a stream of `channels` at `sampleRate`: 6144 bits per
 * channel in each 1024-sample frame. It takes a higher rate as this one.
 */
long MaxEncoderBitRate(int channels, int sampleRate);

/** Why a text given as the bit rate was refused, for a command line's error message. */
std::string BitRateRefusal(std::string_view text);

} // namespace engine
