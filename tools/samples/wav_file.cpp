// SPDX-License-Identifier: GPL-3.0-or-later
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace {
// Bytes are written low first because RIFF is little-endian, whatever the host's byte order.
void Put16(std::ofstream &out, std::uint16_t value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    out.write(bytes, 2);
}

void Put32(std::ofstream &out, std::uint32_t value)
{
    const char bytes[4]
        = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
    out.write(bytes, 4);
}
} // namespace

bool WriteWavFile(const Sound &sound, const std::string &path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // Two bytes for each 16-bit sample. samples holds every channel interleaved, so all channels
    // are counted.
    const auto dataBytes = std::uint32_t(sound.samples.size() * 2);
    const auto blockAlign = std::uint16_t(sound.channels * 2);

    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data header make 36, plus the data.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, std::uint16_t(sound.channels));
    Put32(out, std::uint32_t(sound.sampleRate));
    // The byte rate. For example, 44100 Hz stereo gives 44100 × 4 = 176400.
    Put32(out, std::uint32_t(sound.sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (const float value : sound.samples) {
        // Values outside ±1 are clipped before scaling by 32767, so -1 becomes -32767, never
        // -32768.
        const long scaled = std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
        Put16(out, std::uint16_t(std::int16_t(scaled)));
    }
    // The stream is flushed before its state is read, so a failure in a buffered write shows in
    // the result.
    out.flush();
    return bool(out);
}
