// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

/** How the count of an AAC result's frames measures up to the length of the source it was made from. */
enum class AacLengthFit {
    Short, // fewer frames than the source's length asks for: cut off, or made from less of it
    Whole,
    Long, // more frames than any encoding of the source gives: most likely another source's result
};

/**
 * How far a whole result's count may stray either way from its source's length. The source is
 * measured from its frame headers and gapless header, and its decoder may deliver a frame or two
 * less at a damaged or padded end; the encoder then leaves out what it was never given.
 */
constexpr std::int64_t AacCountToleranceFrames = 2;

/**
 * Frames every whole result holds beyond its source's length: one of priming (the encoder's delay
 * before the first sample) and one that its last samples spill into, as each frame's transform
 * overlaps the next.
 */
constexpr std::int64_t AacPrimingAndPaddingFrames = 2;

/** The samples per channel in one AAC frame (AAC-LC). */
constexpr int AacFrameSamples = 1024;

/** The length of `seconds` of audio at `sampleRate`, in AAC frames (not rounded). */
double AacFramesIn(double seconds, int sampleRate);

/** How `frames` AAC frames fit a source whose length is `expectedFrames` (see AacFramesIn). */
AacLengthFit FitOfAacFrames(std::int64_t frames, double expectedFrames);

} // namespace engine
