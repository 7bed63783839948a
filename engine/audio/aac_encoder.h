// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/ffmpeg_handles.h"

#include <functional>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace engine {

/** 64 kbit/s for each channel: the bit rate when none is asked for. */
long DefaultBitRate(int channels);

/** True when the AAC encoder takes this sample rate as it is. */
bool AacSupportsSampleRate(int rate);

/** The rate the AAC encoder takes that is closest to `rate` (the rate itself when supported). */
int NearestAacSampleRate(int rate);

/**
 * FFmpeg's native AAC-LC encoder with the settings FFmpeg's command line gives it for
 * `-c:a aac -b:a RATE`. Fed planar float frames of frameSize() samples (only the last may be
 * shorter), it makes the packets that command makes from the same samples.
 */
class AacEncoder
{
public:
    using PacketSink = std::function<void(AVPacket *)>;

    /**
     * Opens the encoder. A layout the encoder has no channel configuration for is replaced by
     * the usual layout for its channel count. Throws std::runtime_error when the rate or the
     * channels are refused.
     */
    AacEncoder(int sampleRate, const AVChannelLayout &layout, long bitRate);
    ~AacEncoder();
    AacEncoder(const AacEncoder &) = delete;
    AacEncoder &operator=(const AacEncoder &) = delete;

    const AVCodecContext *context() const { return codec_.get(); }
    /** Samples the encoder takes at once. */
    int frameSize() const;

    /** Numbers the samples from `sample` on (from 0 by default), as a part of a longer stream. */
    void startAt(long long sample) { nextPts_ = sample; }
    /** Encodes one frame; hands every finished packet to `sink`. */
    void encode(AVFrame *frame, const PacketSink &sink);
    /** Flushes the encoder's delayed packets to `sink`; nothing may be encoded afterwards. */
    void finish(const PacketSink &sink);

private:
    void receivePackets(const PacketSink &sink);

    CodecContextHandle codec_;
    PacketHandle packet_;
    long long nextPts_ = 0;
};

} // namespace engine
