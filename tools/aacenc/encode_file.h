#pragma once

#include <filesystem>

namespace aacenc {

/** The bit rate used when none is given: 64 kbit/s for every channel. */
long DefaultBitRate(int channels);

/**
 * Encodes the WAV file `input` into the ADTS file `output`, replacing an older one. `output`
 * appears only when the whole file was encoded; on failure an older file there is left alone.
 * A bit rate of 0 means DefaultBitRate. Throws std::runtime_error with a one-line reason.
 */
void EncodeWavFile(const std::filesystem::path &input, const std::filesystem::path &output, long bitRate);

} // namespace aacenc
