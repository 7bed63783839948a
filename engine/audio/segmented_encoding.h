// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/segment_encoder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct AVPacket;

namespace engine {

class LoudnessMeter;
class ProcessorShare;

/**
 * Encodes every segment of the source and hands their packets to `write` in order, on the calling
 * thread, which encodes segments too. Each token `share` has free lends a helper thread that
 * encodes the next segment and gives the token back after it; without a share every segment is
 * encoded here. Segments are started at most a few ahead of the one being written, so that memory
 * stays bounded however long the source is. `stop`, raised from any thread, ends every segment
 * within a packet. The processor time helpers spend is added to `helperProcessorNs` as they go.
 * Returns the samples encoded and, when they measure it, the segments' loudness.
 *
 * Throws SourceDecoder::Stopped on a stop, SegmentReader::Misaligned when the source cannot be
 * encoded in segments after all, and otherwise what a segment threw. A helper stuck in a read that
 * no stop reaches is left behind after a grace period: it holds what it uses and ends by itself.
 */
struct SegmentsEncoded
{
    std::int64_t samples = 0; // per channel
    std::vector<std::unique_ptr<LoudnessMeter>> loudness; // one meter per segment, in order
};

SegmentsEncoded EncodeInSegments(const std::shared_ptr<const SegmentedSource> &source,
                                 const std::shared_ptr<ProcessorShare> &share, const std::atomic<bool> *stop,
                                 std::atomic<std::int64_t> *helperProcessorNs,
                                 const std::function<void(AVPacket *)> &write);

} // namespace engine
