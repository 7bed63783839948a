// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/bit_rate.h"

#include <charconv>

namespace engine {

std::optional<long> BitRateFromKbpsText(std::string_view text)
{
    long kbps = 0;
    const char *end = text.data() + text.size();
    // from_chars takes no leading spaces or plus sign, and requiring `stop` to reach the end
    // refuses trailing text, so "128" gives 128000 while "128k" or "99999999999999999999"
    // (overflow status) gives nothing.
    const auto [stop, status] = std::from_chars(text.data(), end, kbps);
    if (status != std::errc() || stop != end || kbps < MinBitRateKbps || kbps > MaxBitRateKbps)
        return std::nullopt;
    return kbps * 1000;
}

long MaxEncoderBitRate(int channels, int sampleRate)
{
    // Multiplying before dividing keeps the fraction: stereo at 48000 Hz gives 6144 * 2 * 48000 /
    // 1024 = 576000 bit/s.
    return 6144L * channels * sampleRate / 1024;
}

std::string BitRateRefusal(std::string_view text)
{
    return "bit rate '" + std::string(text) + "' is not a whole number of kbit/s from " + std::to_string(MinBitRateKbps)
        + " to " + std::to_string(MaxBitRateKbps);
}

} // namespace engine
