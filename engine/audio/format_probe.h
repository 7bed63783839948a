// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace engine {

/** What FFmpeg's format probe makes of a file's first bytes, its name not consulted. */
struct FormatProbe
{
    std::string format; // FFmpeg's short name of the likeliest format ("mp3", "wav", ...); empty for none
    int score = 0; // the probe's confidence in it, 1 to 100
    int mpegLayer = 0; // for MPEG audio: the layer (1 to 3) of the first frame FFmpeg reads; else 0
};

/**
 * Probes the file as FFmpeg does when it opens one, but on the bytes alone: the name's extension,
 * which would lift any format named ".mp3" to a winning score, plays no part. ID3v2 tags at the
 * start are skipped first, so a tag larger than the probe's window (album art) does not hide the
 * audio after it. A file that cannot be read is probed as empty.
 */
FormatProbe ProbeFormat(const std::filesystem::path &file);

/**
 * MPEG audio layer III that FFmpeg's probe picks with at least the confidence of four frames in a
 * row making up most of what it read. Layers I and II are refused: the window converts MP3 files.
 */
bool IsMp3(const FormatProbe &probe);

} // namespace engine
