// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/aac_encoder.h"

#include "engine/audio/ffmpeg_error.h"

#include <cstdlib>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace engine {

namespace {

const AVCodec *AacCodec()
{
    // The encoder is looked up once and kept for the life of the process. It is null when the
    // build has no encoder named "aac".
    static const AVCodec *const codec = avcodec_find_encoder_by_name("aac");
    return codec;
}

// The settings FFmpeg's command line gives the encoder for `-c:a aac -b:a RATE`.
CodecContextHandle OpenCodec(int sampleRate, const AVChannelLayout &layout, long bitRate, int &result)
{
    CodecContextHandle context(avcodec_alloc_context3(AacCodec()));
    if (!context) {
        // ENOMEM is reported through `result`, so the caller's error text has a code.
        result = AVERROR(ENOMEM);
        return nullptr;
    }
    // Planar float input: the frames that encode() receives must carry samples in this format.
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = sampleRate;
    // The time base is one tick per sample, so the pts values that encode() assigns count samples.
    context->time_base = AVRational{1, sampleRate};
    context->bit_rate = bitRate;
    av_channel_layout_copy(&context->ch_layout, &layout);
    result = avcodec_open2(context.get(), AacCodec(), nullptr);
    // A failed open drops the context, so the caller sees null, with the error code in `result`.
    if (result < 0)
        context.reset();
    return context;
}

} // namespace

long DefaultBitRate(int channels)
{
    // For example, 2 channels give 128000 bits per second.
    return 64000L * channels;
}

bool AacSupportsSampleRate(int rate)
{
    // A rate counts as supported only when it is itself the nearest entry in the codec's list.
    // When the codec gives no list, every rate counts.
    return NearestAacSampleRate(rate) == rate;
}

int NearestAacSampleRate(int rate)
{
    const AVCodec *codec = AacCodec();
    if (!codec || !codec->supported_samplerates)
        return rate;
    // Only a strictly smaller distance replaces the current choice, so a tie keeps the earlier
    // entry. For example, for 46000 Hz, 44100 (1900 away) beats 48000 (2000 away).
    int nearest = codec->supported_samplerates[0];
    for (const int *supported = codec->supported_samplerates; *supported != 0; ++supported) {
        if (std::abs(*supported - rate) < std::abs(nearest - rate))
            nearest = *supported;
    }
    return nearest;
}

AacEncoder::AacEncoder(int sampleRate, const AVChannelLayout &layout, long bitRate)
{
    if (!AacCodec())
        throw std::runtime_error("this FFmpeg build has no native AAC encoder");
    if (!AacSupportsSampleRate(sampleRate))
        throw ConversionFailure(FailureKind::SourceUnsupported,
                                "a sample rate of " + std::to_string(sampleRate) + " Hz is not supported by AAC");

    int result = 0;
    codec_ = OpenCodec(sampleRate, layout, bitRate, result);
    // The retry happens only for a layout with a channel order. An unspecified layout has no
    // speaker arrangement to swap out.
    if (!codec_ && layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        // A speaker layout the encoder has no channel configuration for: use the usual one.
        AVChannelLayout usual{};
        // The default layout for the same number of channels.
        av_channel_layout_default(&usual, layout.nb_channels);
        codec_ = OpenCodec(sampleRate, usual, bitRate, result);
        av_channel_layout_uninit(&usual);
    }
    // Neither layout opens: the source's channels are more than AAC's channel configurations name.
    if (!codec_)
        throw FfmpegError("cannot open the AAC encoder for " + std::to_string(layout.nb_channels) + " channels", result,
                          FailureKind::SourceUnsupported);
    // One packet is reused for every receive, and receivePackets unreferences it after each call
    // to the sink.
    packet_.reset(av_packet_alloc());
    if (!packet_)
        throw std::bad_alloc();
}

AacEncoder::~AacEncoder() = default;

int AacEncoder::frameSize() const
{
    return codec_->frame_size;
}

void AacEncoder::encode(AVFrame *frame, const PacketSink &sink)
{
    // The pts is the running count of samples sent so far: frames of 1024 samples get 0, 1024,
    // 2048 and so on.
    frame->pts = nextPts_;
    nextPts_ += frame->nb_samples;
    const int result = avcodec_send_frame(codec_.get(), frame);
    if (result < 0)
        throw FfmpegError("cannot encode", result);
    receivePackets(sink);
}

void AacEncoder::finish(const PacketSink &sink)
{
    // A null frame starts draining, and the loop below collects the packets still held. The
    // encoder accepts no more frames after this, so finish comes once, after the last encode.
    const int result = avcodec_send_frame(codec_.get(), nullptr);
    if (result < 0)
        throw FfmpegError("cannot finish encoding", result);
    receivePackets(sink);
}

void AacEncoder::receivePackets(const PacketSink &sink)
{
    for (;;) {
        const int result = avcodec_receive_packet(codec_.get(), packet_.get());
        // EAGAIN means the encoder needs more input, and EOF means draining has ended. Both end
        // this round without an error.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            throw FfmpegError("cannot encode", result);
        // The sink must not keep the packet past this call, because it is unreferenced right
        // after.
        sink(packet_.get());
        av_packet_unref(packet_.get());
    }
}

} // namespace engine
