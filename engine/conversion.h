// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

/** The container the AAC stream is written in. */
enum class OutputFormat {
    Adts, // a plain .aac file
    Mp4, // an .m4a file: MP4 audio whose edit list gives the source's exact length
};

/** What the engine found in a source before converting it, for a caller that accepts only some. */
struct SourceAudio
{
    std::string container; // FFmpeg's demuxer name: "mp3", "wav", "flac", ...
    std::string codec; // FFmpeg's decoder name: "mp3float", "pcm_s16le", ...
    int sampleRate = 0;
    int channels = 0;
};

struct ConversionRequest
{
    std::filesystem::path source;
    std::filesystem::path destination;
    long bitRate = 0; // bit/s; 0 for 64 kbit/s per channel
    OutputFormat format = OutputFormat::Adts;
    /** Carry the source's tags over: into an .m4a with its cover, into a .aac as an ID3v2.4 tag. */
    bool tags = false;
    /** Set from another thread (or a signal handler) to abandon the conversion within a packet. */
    const std::atomic<bool> *stop = nullptr;
    /** A caller's own limits on the source: an empty answer accepts it, else the reason it is refused. */
    std::function<std::string(const SourceAudio &)> acceptSource;
};

struct ConversionResult
{
    enum class Status {
        Converted,
        Failed,
        Stopped,
    };
    Status status = Status::Failed;
    std::string reason; // why it failed; empty when converted
    std::string warning; // what was left out of a converted file (a tag that could not be read)
    double audioSeconds = 0; // of the result
    std::int64_t packets = 0; // AAC frames written
    int sampleRate = 0;
    int channels = 0;

    bool converted() const { return status == Status::Converted; }
};

/** The reason given for a result shorter than its source. */
inline constexpr const char *PartialResultReason = "only part of the file could be converted";

/**
 * Converts one source that FFmpeg reads into one AAC-LC file at the destination, in process:
 * demux and decode (honouring a gapless header), resample to planar float at the source's first
 * rate (the nearest rate AAC takes when it takes not that one), encode with the settings of
 * `ffmpeg -c:a aac -b:a RATE`, and write through the ADTS muxer into a temporary file beside the
 * destination. The file is renamed into place only when it is complete: it must hold an AAC frame
 * for every 1024 samples of the source, within two frames, by a count of the source that does not
 * rest on the decoder (a scan of the MPEG frame headers, or the size a FLAC or WAV header gives).
 * On failure or a stop no file is left, an older file at the destination stays, and the result
 * says why. The source is never written to, nor replaced.
 */
ConversionResult Convert(const ConversionRequest &request);

} // namespace engine
