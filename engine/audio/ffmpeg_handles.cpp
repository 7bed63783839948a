// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/ffmpeg_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace engine {

void FfmpegRelease::operator()(AVAudioFifo *fifo) const
{
    av_audio_fifo_free(fifo);
}

void FfmpegRelease::operator()(AVCodecContext *codec) const
{
    // The free functions take the pointer's address and null it; here that nulls only the
    // parameter copy, since the owning unique_ptr is already done with it.
    avcodec_free_context(&codec);
}

void FfmpegRelease::operator()(AVCodecParameters *parameters) const
{
    avcodec_parameters_free(&parameters);
}

void FfmpegRelease::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void FfmpegRelease::operator()(AVIOContext *io) const
{
    // avio_context_free leaves the buffer alone, so the buffer is freed first, through the
    // context's current pointer rather than the one first allocated.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void FfmpegRelease::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

void FfmpegRelease::operator()(SwrContext *converter) const
{
    swr_free(&converter);
}

void DemuxerRelease::operator()(AVFormatContext *format) const
{
    avformat_close_input(&format);
}

void MuxerRelease::operator()(AVFormatContext *format) const
{
    // The context's pb is not closed here; AacFileOutput declares io_ before format_, so the muxer
    // is freed first while its I/O context still exists.
    avformat_free_context(format);
}

} // namespace engine
