// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

/**
 * How a long source is cut for encoding on several processors: into `count` consecutive
 * segments of `segmentFrames` AAC frames (the last takes whatever remains), each encoded by an
 * encoder of its own that first sees `overlapFrames` frames of the audio before its segment and
 * whose packets for them are dropped. The plan depends on the length of the source alone, never on
 * the number of processors, so a result is the same bytes however many encode it.
 */
struct SegmentPlan
{
    std::int64_t count = 1;
    std::int64_t segmentFrames = 0;
    std::int64_t overlapFrames = 0;

    bool segmented() const { return count > 1; }
    bool operator==(const SegmentPlan &) const = default;
};

/**
 * A fresh AAC encoder's rate control takes about 256 frames to settle, and a seam handed to one
 * that has not shows as a few dB of extra noise for a second or two; 512 frames are past that on
 * every material measured.
 */
inline constexpr std::int64_t SegmentOverlapFrames = 512;
/** About 3 minutes at 44.1 kHz: the overlap then costs about 6 % more work. */
inline constexpr std::int64_t TargetSegmentFrames = 8192;
/** Sources shorter than this many frames (about 9.5 minutes at 44.1 kHz) are encoded whole. */
inline constexpr std::int64_t SegmentedFromFrames = 3 * TargetSegmentFrames;

/**
 * The plan for a source of `frames` AAC frames: one segment below the threshold; else an even
 * count of equal segments near the target length, so that two processors (or any even number of
 * them) finish a lone long file together.
 */
SegmentPlan PlanSegments(std::int64_t frames);

} // namespace engine
