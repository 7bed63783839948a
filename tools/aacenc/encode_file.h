// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/conversion.h"

#include <filesystem>
#include <string>

namespace aacenc {

/** The file the encoder writes for `input`: its base name with ".aac" in place of its extension, beside it. */
std::filesystem::path AacOutputPath(const std::filesystem::path &input);

/**
 * The sources the tool takes: WAV files of PCM with 16, 24 or 32 bits or float with 32 or 64
 * bits, 1 to 8 channels, at a rate AAC takes as it is. The answer is empty for one of them, else
 * the reason it is refused.
 */
std::string RefusalOfWavSource(const engine::SourceAudio &source);

/**
 * Encodes the WAV file `input` into the ADTS file `output`, replacing an older one. `output`
 * appears only when the whole file was encoded; on failure an older file there is left alone.
 * A bit rate of 0 means 64 kbit/s per channel. A long file is encoded in segments on every
 * processor. Throws std::runtime_error with a one-line reason.
 */
void EncodeWavFile(const std::filesystem::path &input, const std::filesystem::path &output, long bitRate);

} // namespace aacenc
