// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <string>

namespace platform {
class ReadOnlyFile;
}

namespace engine {

class SourceDecoder;

/** Why a free-format MP3 is refused. */
inline constexpr char FreeFormatReason[]
    = "a free-format MP3 (its frames give no bit rate), which FFmpeg cannot decode";

/**
 * Seconds of sound the source holds, counted without its decoder: a scan of the MPEG frame headers,
 * or the length the container declares (a FLAC or WAV header, an Ogg file's last page). `warning`
 * tells of a header that overstates them. Throws std::runtime_error when they cannot be counted
 * (a free-format or truncated MP3, a read that fails, a container that declares nothing), and
 * SourceDecoder::Stopped when `stop` is raised.
 */
double CountSourceSeconds(const platform::ReadOnlyFile &file, const SourceDecoder &decoder,
                          const std::atomic<bool> *stop, std::string &warning);

} // namespace engine
