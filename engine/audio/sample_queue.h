// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/ffmpeg_handles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct AVAudioFifo;
struct AVFrame;
struct SwrContext;

namespace engine {

/**
 * The highest sample rate a source may claim (768 kHz, the highest audio is recorded at): a header
 * claiming more is damaged, and a resampler from it takes minutes and gigabytes to set up.
 */
inline constexpr int MaxSourceSampleRate = 768000;

/**
 * Turns decoded frames of any sample format, rate and layout into planar float frames of one
 * fixed size at the output's rate and layout. When the source changes its rate, format or
 * layout part-way (two MP3 files joined into one), the resampler is drained and set up anew,
 * so the whole source comes out at the first rate.
 */
class SampleQueue
{
public:
    /** Throws std::runtime_error when FFmpeg refuses the set-up. */
    SampleQueue(int sampleRate, const AVChannelLayout &layout, int frameSize);
    ~SampleQueue();
    SampleQueue(const SampleQueue &) = delete;
    SampleQueue &operator=(const SampleQueue &) = delete;

    /** Converts a decoded frame and queues its samples, but the first `skip`. */
    void push(const AVFrame *decoded, int skip = 0);
    /** Queues what the resampler still holds; call once after the last push. */
    void drain();
    /**
     * The next frame of exactly the fixed size, or after drain() of what is left (fewer
     * samples); nullptr when there is not enough. Valid until the next call.
     */
    AVFrame *pop();

private:
    void reconfigure(const AVFrame *decoded);
    void convert(const uint8_t *const *input, int samples);

    int sampleRate_;
    int frameSize_;
    AVChannelLayout layout_{};
    bool drained_ = false;
    ResamplerHandle converter_;
    // What the resampler is set up for.
    int inputRate_ = 0;
    AVSampleFormat inputFormat_ = AV_SAMPLE_FMT_NONE;
    AVChannelLayout inputLayout_{};
    AudioFifoHandle fifo_;
    FrameHandle converted_; // the resampler's output, reused
    FrameHandle frame_; // what pop() hands out, reused
};

} // namespace engine
