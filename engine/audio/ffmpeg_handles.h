// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

struct AVAudioFifo;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

namespace engine {

/** Frees what FFmpeg allocated, each kind with the function FFmpeg gives for it. */
struct FfmpegRelease
{
    void operator()(AVAudioFifo *fifo) const;
    void operator()(AVCodecContext *codec) const;
    void operator()(AVCodecParameters *parameters) const;
    void operator()(AVFrame *frame) const;
    /** With the buffer it was made with, which FFmpeg may have replaced by one of its own. */
    void operator()(AVIOContext *io) const;
    void operator()(AVPacket *packet) const;
    void operator()(SwrContext *converter) const;
};

/** Closes a demuxer opened by avformat_open_input (and the file it opened, unless custom I/O). */
struct DemuxerRelease
{
    void operator()(AVFormatContext *format) const;
};

/** Frees a muxer made by avformat_alloc_output_context2; its I/O context stays the caller's. */
struct MuxerRelease
{
    void operator()(AVFormatContext *format) const;
};

using AudioFifoHandle = std::unique_ptr<AVAudioFifo, FfmpegRelease>;
using CodecContextHandle = std::unique_ptr<AVCodecContext, FfmpegRelease>;
using CodecParametersHandle = std::unique_ptr<AVCodecParameters, FfmpegRelease>;
using FrameHandle = std::unique_ptr<AVFrame, FfmpegRelease>;
using IoContextHandle = std::unique_ptr<AVIOContext, FfmpegRelease>;
using PacketHandle = std::unique_ptr<AVPacket, FfmpegRelease>;
using ResamplerHandle = std::unique_ptr<SwrContext, FfmpegRelease>;
using DemuxerHandle = std::unique_ptr<AVFormatContext, DemuxerRelease>;
using MuxerHandle = std::unique_ptr<AVFormatContext, MuxerRelease>;

} // namespace engine
