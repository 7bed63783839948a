// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/loudness_meter.h"
#include "engine/conversion_failure.h"
#include "engine/output_format.h"
#include "engine/results/result_publishing.h"
#include "engine/audio/segment_plan.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace engine {

class ProcessorShare;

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
    /**
     * Measure the loudness of the audio as it goes into the encoder (ReplayGain values carried
     * from the source are then left out, as the measured ones replace them).
     */
    bool measureLoudness = false;
    /** Set from another thread (or a signal handler) to abandon the conversion within a packet. */
    const std::atomic<bool> *stop = nullptr;
    /** A caller's own limits on the source: an empty answer accepts it, else the reason it is refused. */
    std::function<std::string(const SourceAudio &)> acceptSource;
    /** Told the source's length in seconds once it is counted, before the conversion proper. */
    std::function<void(double)> sourceMeasured;
    /** What an existing file under the destination's name gets. */
    PublishRules publishing;
    /**
     * Processors a long source's segments may borrow to be encoded side by side; without them
     * its segments are encoded one after another on the calling thread, with the same result.
     */
    std::shared_ptr<ProcessorShare> processors;
    /**
     * Where the helpers that encode segments add the processor time they spend on this conversion,
     * in nanoseconds, as they go: a caller that limits a conversion's processor time counts it too.
     */
    std::atomic<std::int64_t> *helperProcessorNs = nullptr;
    /** A plan for cutting the source in place of the one its length gives (to try seams where they fall rarely). */
    std::optional<SegmentPlan> segmentPlan;
};

struct ConversionResult
{
    enum class Status {
        Converted,
        Failed,
        Stopped,
        NameTaken, // another file appeared under the destination's name, which the result may not replace
    };
    Status status = Status::Failed;
    FailureKind kind = FailureKind::Other; // None when converted
    std::error_code error; // the system's code behind a failure, where there is one
    std::string reason; // why it failed, for people; empty when converted
    std::string warning; // what was left out of a converted file (a tag that could not be read)
    double audioSeconds = 0; // of the result
    std::int64_t packets = 0; // AAC frames written
    int sampleRate = 0;
    int channels = 0;
    std::shared_ptr<LoudnessMeter> loudness; // with measureLoudness: the result's audio, measured

    bool converted() const { return status == Status::Converted; }
};

/** The reason given for a result shorter than its source. */
inline constexpr const char *PartialResultReason = "only part of the file could be converted";
/** The reason given for a source that was written to while it was converted. */
inline constexpr const char *SourceChangedReason = "the source changed while it was converted";
/** The reason given when the destination's name was taken by a file the result may not replace. */
inline constexpr const char *NameTakenReason = "another result appeared under its name";

/**
 * Converts one source that FFmpeg reads into one AAC-LC file at the destination, in process:
 * demux and decode (honouring a gapless header), resample to planar float at the source's first
 * rate (the nearest rate AAC takes when it takes not that one), encode with the settings of
 * `ffmpeg -c:a aac -b:a RATE`, and write through the ADTS muxer into a temporary file beside the
 * destination. A long source (an MP3 or WAV file of more than about ten minutes) is encoded in
 * segments, side by side on the processors the request lends, and joined into the one stream;
 * one shorter, or of another kind, is encoded whole: the bytes `ffmpeg -c:a aac` makes. Only a
 * regular file is read, through one descriptor, and a raised stop ends any read. The file is named only when it is
 * complete: it must hold an AAC frame for every 1024 samples of the source, within two frames, by a count of the source
 * that does not rest on the decoder (a scan of the MPEG frame headers, or the length the container declares; a source
 * without such a count fails), and the source must not have changed meanwhile. It then takes its
 * name under the request's publishing rules. On failure or a stop no file is left, an older file
 * at the destination stays, and the result says why. The source is never written to, nor replaced.
 */
ConversionResult Convert(const ConversionRequest &request);

} // namespace engine
