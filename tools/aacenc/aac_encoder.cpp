/*
 * Encodes interleaved PCM, described by a WavFormat, into AAC packets with FFmpeg's native "aac"
 * encoder. The constructor opens the encoder in planar float and sets up a resampler that only
 * turns interleaved input into planar at the same rate and layout. It also allocates one frame and
 * one packet that every call reuses. Call encode for each block of at most frameSize() frames,
 * then finish once to flush; both hand each finished packet to the sink. The Release overloads let
 * the owning pointers free each FFmpeg object with its own free function.
 */
#include "aac_encoder.h"

#include "ffmpeg_error.h"

#include <bit>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace aacenc {

namespace {

// Maps to FFmpeg's packed (interleaved) formats. A value outside the switch gives
// AV_SAMPLE_FMT_NONE.
AVSampleFormat InterleavedFormat(SampleType type)
{
    switch (type) {
    case SampleType::Int16: return AV_SAMPLE_FMT_S16;
    case SampleType::Int32: return AV_SAMPLE_FMT_S32;
    case SampleType::Float32: return AV_SAMPLE_FMT_FLT;
    case SampleType::Float64: return AV_SAMPLE_FMT_DBL;
    }
    return AV_SAMPLE_FMT_NONE;
}

bool SupportsSampleRate(const AVCodec *codec, int rate)
{
    // The list ends with 0, and a null list means the codec names no restriction, so any rate
    // passes.
    if (!codec->supported_samplerates)
        return true;
    for (const int *supported = codec->supported_samplerates; *supported != 0; ++supported) {
        if (*supported == rate)
            return true;
    }
    return false;
}

// The file's own speaker mask when it names exactly its channels; the usual layout for the
// channel count otherwise (a plain header, as `lame --decode` writes, carries no mask).
AVChannelLayout LayoutOf(const WavFormat &format)
{
    AVChannelLayout layout{};
    // A mask with three bits set for a two-channel file is ignored, as is a mask FFmpeg cannot
    // turn into a layout.
    if (format.channelMask != 0 && std::popcount(format.channelMask) == format.channels &&
        av_channel_layout_from_mask(&layout, format.channelMask) == 0)
        return layout;
    av_channel_layout_default(&layout, format.channels);
    return layout;
}

// The settings FFmpeg's command line gives the encoder for `-c:a aac -b:a RATE`.
AVCodecContext *OpenCodec(const AVCodec *codec, const WavFormat &format, const AVChannelLayout &layout, long bitRate,
                          int &result)
{
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context) {
        result = AVERROR(ENOMEM);
        return nullptr;
    }
    // The encoder takes planar float, and a time base of 1/sampleRate makes pts count samples,
    // matching nextPts_.
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = format.sampleRate;
    context->time_base = AVRational{1, format.sampleRate};
    context->bit_rate = bitRate;
    av_channel_layout_copy(&context->ch_layout, &layout);
    // On failure avcodec_free_context also nulls the pointer, so the caller gets null with the
    // error in result.
    result = avcodec_open2(context, codec, nullptr);
    if (result < 0)
        avcodec_free_context(&context);
    return context;
}

} // namespace

void AacEncoder::Release::operator()(AVCodecContext *codec) const
{
    avcodec_free_context(&codec);
}

void AacEncoder::Release::operator()(SwrContext *converter) const
{
    swr_free(&converter);
}

void AacEncoder::Release::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void AacEncoder::Release::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

AacEncoder::AacEncoder(const WavFormat &format, long bitRate)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        throw std::runtime_error("this FFmpeg build has no native AAC encoder");
    if (!SupportsSampleRate(codec, format.sampleRate))
        throw std::runtime_error("a sample rate of " + std::to_string(format.sampleRate) +
                                 " Hz is not supported by AAC");

    AVChannelLayout layout = LayoutOf(format);
    int result = 0;
    codec_.reset(OpenCodec(codec, format, layout, bitRate, result));
    if (!codec_ && format.channelMask != 0) {
        // A speaker mask the encoder has no channel configuration for: use the usual layout.
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, format.channels);
        codec_.reset(OpenCodec(codec, format, layout, bitRate, result));
    }
    // Each opened context keeps its own copy of the layout, so the local one is released after
    // both attempts.
    av_channel_layout_uninit(&layout);
    if (!codec_)
        throw FfmpegError("cannot open the AAC encoder", result);

    SwrContext *converter = nullptr;
    // Both sides use the codec's layout and the same rate, so only the sample format changes.
    result = swr_alloc_set_opts2(&converter, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, format.sampleRate,
                                 &codec_->ch_layout, InterleavedFormat(format.sampleType), format.sampleRate, 0,
                                 nullptr);
    // The owner takes the converter before the check, so a failed swr_init still frees it.
    converter_.reset(converter);
    if (result < 0 || (result = swr_init(converter_.get())) < 0)
        throw FfmpegError("cannot set up the sample conversion", result);

    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_)
        throw std::bad_alloc();
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = format.sampleRate;
    frame_->nb_samples = codec_->frame_size;
    av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
    if ((result = av_frame_get_buffer(frame_.get(), 0)) < 0)
        throw FfmpegError("cannot allocate an audio frame", result);
}

AacEncoder::~AacEncoder() = default;

int AacEncoder::frameSize() const
{
    return codec_->frame_size;
}

void AacEncoder::encode(const std::byte *samples, int frames, const PacketSink &sink)
{
    // The encoder may still hold the previous frame's buffer; make sure we write into our own.
    int result = av_frame_make_writable(frame_.get());
    if (result < 0)
        throw FfmpegError("cannot allocate an audio frame", result);
    const auto *input = reinterpret_cast<const uint8_t *>(samples);
    // Output room is one encoder frame. Converting fewer frames than were given counts as an
    // error, reported as AVERROR_BUG when swr_convert did not fail outright.
    const int converted = swr_convert(converter_.get(), frame_->data, codec_->frame_size, &input, frames);
    if (converted != frames)
        throw FfmpegError("cannot convert the samples", converted < 0 ? converted : AVERROR_BUG);
    // A short last block sends fewer samples. With 1024-frame blocks the pts run 0, 1024, 2048,
    // and so on.
    frame_->nb_samples = frames;
    frame_->pts = nextPts_;
    nextPts_ += frames;
    result = avcodec_send_frame(codec_.get(), frame_.get());
    // The full size is restored so the next av_frame_make_writable allocates a whole frame.
    frame_->nb_samples = codec_->frame_size;
    if (result < 0)
        throw FfmpegError("cannot encode", result);
    receivePackets(sink);
}

void AacEncoder::finish(const PacketSink &sink)
{
    // A null frame puts the encoder into draining, so receivePackets runs until AVERROR_EOF.
    const int result = avcodec_send_frame(codec_.get(), nullptr);
    if (result < 0)
        throw FfmpegError("cannot finish encoding", result);
    receivePackets(sink);
}

void AacEncoder::receivePackets(const PacketSink &sink)
{
    // Drains every packet that is ready. EAGAIN means more input is needed. The packet is
    // unreferenced after the sink returns, so the sink must copy or reference anything it keeps.
    for (;;) {
        const int result = avcodec_receive_packet(codec_.get(), packet_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            throw FfmpegError("cannot encode", result);
        sink(packet_.get());
        av_packet_unref(packet_.get());
    }
}

} // namespace aacenc
