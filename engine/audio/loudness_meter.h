// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFrame;

namespace engine {

/** A loudness measured as EBU R128 measures it. */
struct Loudness
{
    double integratedLufs = 0; // gated integrated loudness
    double samplePeak = 0; // the largest sample's magnitude, 1.0 at full scale
};

/**
 * EBU R128 integrated loudness and sample peak of the frames fed to it, through libebur128 (its
 * histogram mode, so that a meter stays small however long the audio is and many can be kept for
 * an album). Channels are weighted by their speaker in `layout`; the low-frequency channel is left
 * out.
 */
class LoudnessMeter
{
public:
    /** Throws std::runtime_error when libebur128 refuses the rate or the channels. */
    LoudnessMeter(int sampleRate, const AVChannelLayout &layout);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter &) = delete;
    LoudnessMeter &operator=(const LoudnessMeter &) = delete;

    /** Adds a frame of planar float samples with the meter's channels. */
    void add(const AVFrame *frame);
    /** Takes in the measure of a later part of the same audio, measured apart (a segment encoded alone). */
    void adopt(std::unique_ptr<LoudnessMeter> part);
    Loudness measured() const;

    /** The loudness of the meters' audio taken as one: gated over all their blocks; the highest peak. */
    static Loudness Together(const std::vector<const LoudnessMeter *> &meters);

private:
    struct State; // libebur128's, whose type cannot be declared ahead
    void collect(std::vector<const LoudnessMeter *> &meters) const;

    std::unique_ptr<State> state_;
    std::vector<float> interleaved_;
    std::vector<std::unique_ptr<LoudnessMeter>> parts_;
};

} // namespace engine
