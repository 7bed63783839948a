// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Quality of an encode measured against its source, window by window: the decoded audio of any
// file FFmpeg reads, the signal-to-noise ratio of each short window, and the summaries that judge
// a segmented encode against the same source encoded whole. Plain C++ on FFmpeg's libraries.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

/** Decoded samples of one audio stream: one vector per channel, all of the same length. */
struct DecodedAudio
{
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;
    std::string error; // why decoding failed; empty when it did not

    bool ok() const { return error.empty(); }
    /** Samples per channel. */
    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

/** Samples an AAC encoder puts before the audio (its priming); raw ADTS keeps them in the decode. */
inline constexpr std::int64_t AacPrimingSamples = 1024;

/**
 * Decodes the first audio stream of a file into float samples, then drops `dropLeadingSamples`
 * from the front. FFmpeg applies what the container says about the start: an .m4a's edit list
 * (and an MP3's encoder delay) leaves sample 0 of the decode on sample 0 of what was encoded. Raw
 * ADTS says nothing, so its decode starts with the encoder's priming: pass AacPrimingSamples.
 */
DecodedAudio DecodeAudio(const std::string &path, std::int64_t dropLeadingSamples = 0);

/** The audio from sample `from` on (empty when it has fewer), so a later start can be lined up. */
DecodedAudio AudioFrom(const DecodedAudio &audio, std::size_t from);

/** A window whose reference has less energy per sample than this counts as silent. */
inline constexpr double SilentWindowEnergy = 1e-10; // -100 dB full scale
/** The highest SNR reported for a window: a window decoded (nearly) exactly gets this. */
inline constexpr double MaxWindowSnrDb = 120.0;

/**
 * The SNR in dB of `test` against `reference` for each whole window of `windowSamples` samples
 * from the start, over the samples both have, all channels together:
 * 10 log10(sum ref^2 / sum (ref - test)^2), capped at MaxWindowSnrDb; NaN where the reference is
 * silent. Throws std::invalid_argument when the two differ in channels or sample rate, or the
 * window is not positive.
 */
std::vector<double> WindowSnrDb(const DecodedAudio &reference, const DecodedAudio &test, int windowSamples);

/** The median of the values that are not NaN; NaN when none is. */
double MedianDb(const std::vector<double> &values);

/**
 * The p-th percentile (0 to 100, interpolated between neighbours) of the values that are not
 * NaN; NaN when none is. PercentileDb(snr, 1) is the worst 1 % of the windows.
 */
double PercentileDb(const std::vector<double> &values, double percent);

/**
 * Per window, `test` minus `whole`: two per-window SNR lists of encodes of the same source,
 * measured with the same windows. NaN where either is NaN; as long as the shorter.
 */
std::vector<double> DifferenceDb(const std::vector<double> &test, const std::vector<double> &whole);

/** How the windows around seams compare (a per-window difference, test minus whole). */
struct SeamSummary
{
    int seams = 0; // seams whose own window was measured
    double worstSeamWindowDb = std::numeric_limits<double>::quiet_NaN(); // lowest difference of a window holding a seam
    double meanSeamWindowDb = std::numeric_limits<double>::quiet_NaN(); // mean difference of the windows holding a seam
    double worstAfterSeamDb = std::numeric_limits<double>::quiet_NaN(); // lowest of a window in the second after one
    std::int64_t worstSeamSample = -1; // the seam whose own window is the worst
    std::int64_t worstAfterSeamSample = -1; // the seam followed by the worst window
};

/**
 * Looks at the windows around each seam (a sample position in the audio): the window holding it,
 * and each window that starts in the `sampleRate` samples after it. `difference` is per window of
 * `windowSamples` (DifferenceDb); NaN windows and seams beyond the last window are skipped, and a
 * measure that no window reached stays NaN. Throws std::invalid_argument when the window or the
 * rate is not positive.
 *
 * Give as a seam the first sample the joined stream can change. Where the AAC packets of two
 * encoders meet, the frame before the new encoder's first one is the overlap-add of both: for a
 * segment starting at frame F that is sample (F - 1) * 1024.
 */
SeamSummary SummarizeSeams(const std::vector<double> &difference, int windowSamples, int sampleRate,
                           const std::vector<std::int64_t> &seams);
