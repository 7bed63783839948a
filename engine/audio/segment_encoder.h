// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/ffmpeg_handles.h"
#include "engine/audio/segment_plan.h"
#include "engine/audio/stop_flags.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct AVPacket;

namespace platform {
class ReadOnlyFile;
}

namespace engine {

class AacEncoder;
class LoudnessMeter;
struct PacketIndex;

/** What every segment of one source's encoding shares; read by several threads at once. */
struct SegmentedSource
{
    std::shared_ptr<const platform::ReadOnlyFile> file;
    std::shared_ptr<const PacketIndex> index;
    /** Opened with the conversion's settings; each segment's own encoder is opened like it. */
    std::shared_ptr<const AacEncoder> model;
    SegmentPlan plan;
    bool measureLoudness = false;
};

/** One segment's share of the result. */
struct EncodedSegment
{
    std::vector<PacketHandle> packets; // in order, stamped as in the whole stream
    std::int64_t samples = 0; // of the segment's own frames, per channel
    std::unique_ptr<LoudnessMeter> loudness; // of the segment's own frames, when measured
};

/**
 * Encodes segment `segment` of the plan with an encoder of its own: decoded from the overlap's
 * start on, its packets kept from the segment's first frame to its last (to the end of the stream
 * for the last segment, which flushes its encoder), calling `progressed` after each packet read.
 * Throws as SegmentReader does, and
 * std::runtime_error when encoding fails.
 */
EncodedSegment EncodeSegment(const SegmentedSource &source, std::int64_t segment, StopFlags stop,
                             const std::function<void()> &progressed = {});

} // namespace engine
