// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/sample_queue.h"

#include "engine/audio/ffmpeg_error.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace engine {

namespace {

// Every frame the queue hands out, and the resampler's output buffer, are allocated in this
// format.
constexpr AVSampleFormat OutputFormat = AV_SAMPLE_FMT_FLTP;

// A frame's layout, or the usual one for its channel count when the source names no speakers.
AVChannelLayout LayoutOf(const AVFrame *frame)
{
    // Zeroed so the default or the copy fills a clean layout; the caller owns the result and must
    // uninit it.
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &frame->ch_layout);
    return layout;
}

void Check(int result, const char *what)
{
    if (result < 0)
        throw FfmpegError(what, result);
}

} // namespace

SampleQueue::SampleQueue(int sampleRate, const AVChannelLayout &layout, int frameSize)
    : sampleRate_(sampleRate)
    , frameSize_(frameSize)
{
    av_channel_layout_copy(&layout_, &layout);
    // Room for four frames at the start.
    fifo_.reset(av_audio_fifo_alloc(OutputFormat, layout_.nb_channels, frameSize * 4));
    converted_.reset(av_frame_alloc());
    frame_.reset(av_frame_alloc());
    if (!fifo_ || !converted_ || !frame_)
        throw std::bad_alloc();
    frame_->format = OutputFormat;
    frame_->sample_rate = sampleRate_;
    frame_->nb_samples = frameSize_;
    av_channel_layout_copy(&frame_->ch_layout, &layout_);
    // The buffer is allocated once for frameSize samples and reused by pop().
    Check(av_frame_get_buffer(frame_.get(), 0), "cannot allocate an audio frame");
}

SampleQueue::~SampleQueue()
{
    av_channel_layout_uninit(&layout_);
    av_channel_layout_uninit(&inputLayout_);
}

void SampleQueue::push(const AVFrame *decoded, int skip)
{
    AVChannelLayout layout = LayoutOf(decoded);
    // A frame whose rate, format or layout differs from the resampler's set-up (or the first
    // frame, with no resampler yet) rebuilds it; the temporary layout is freed right after the
    // compare.
    const bool changed = !converter_ || decoded->sample_rate != inputRate_ || decoded->format != inputFormat_
        || av_channel_layout_compare(&layout, &inputLayout_) != 0;
    av_channel_layout_uninit(&layout);
    if (changed)
        reconfigure(decoded);
    if (skip <= 0) {
        convert(decoded->extended_data, decoded->nb_samples);
        return;
    }
    // The planes (or the one interleaved plane) from the first sample kept on.
    const auto format = static_cast<AVSampleFormat>(decoded->format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int channels = decoded->ch_layout.nb_channels;
    // Bytes from one sample to the next within a plane: one sample when planar, one sample of
    // every channel when interleaved. E.g. interleaved 16-bit stereo steps 2 × 2 = 4 bytes, so a
    // skip of 100 starts 400 bytes in.
    const std::size_t step = static_cast<std::size_t>(av_get_bytes_per_sample(format)) * (planar ? 1 : channels);
    std::vector<const uint8_t *> planes(planar ? static_cast<std::size_t>(channels) : 1);
    for (std::size_t i = 0; i < planes.size(); ++i)
        planes[i] = decoded->extended_data[i] + step * static_cast<std::size_t>(skip);
    // Only the samples from the first kept one on are converted; e.g. 1152 decoded with a skip of
    // 100 gives 1052.
    convert(planes.data(), decoded->nb_samples - skip);
}

void SampleQueue::reconfigure(const AVFrame *decoded)
{
    // Checked before any state changes, so a frame with a rate of zero, below zero or above the
    // limit fails and leaves the current set-up as it was.
    if (decoded->sample_rate <= 0 || decoded->sample_rate > MaxSourceSampleRate)
        throw ConversionFailure(FailureKind::SourceUnsupported,
                                "a sample rate of " + std::to_string(decoded->sample_rate) + " Hz is not supported");
    if (converter_)
        convert(nullptr, 0); // what the old set-up still holds comes first
    av_channel_layout_uninit(&inputLayout_);
    inputLayout_ = LayoutOf(decoded);
    inputRate_ = decoded->sample_rate;
    inputFormat_ = static_cast<AVSampleFormat>(decoded->format);
    // Same channel count: the channels are taken as they come, with no remix (as the encoder
    // may have replaced a layout it has no configuration for by the usual one).
    const AVChannelLayout &from = inputLayout_.nb_channels == layout_.nb_channels ? layout_ : inputLayout_;
    SwrContext *converter = nullptr;
    // FFmpeg 5.1 takes the layouts without const.
    Check(swr_alloc_set_opts2(&converter, &layout_, OutputFormat, sampleRate_, const_cast<AVChannelLayout *>(&from),
                              inputFormat_, inputRate_, 0, nullptr),
          "cannot set up the sample conversion");
    // The handle owns the resampler before init, so it is freed even when swr_init fails.
    converter_.reset(converter);
    Check(swr_init(converter_.get()), "cannot set up the sample conversion");
}

void SampleQueue::convert(const uint8_t *const *input, int samples)
{
    // An upper bound on what the next call can output: what the resampler still buffers plus what
    // `samples` more input yields; with 0 samples (a flush) it is just what is buffered.
    const int room = swr_get_out_samples(converter_.get(), samples);
    Check(room, "cannot convert the samples");
    if (room == 0)
        return;
    // The output frame only grows: it is reallocated when a call may need more room than it has,
    // and reused otherwise.
    if (room > converted_->nb_samples) {
        av_frame_unref(converted_.get());
        converted_->format = OutputFormat;
        converted_->nb_samples = room;
        av_channel_layout_copy(&converted_->ch_layout, &layout_);
        Check(av_frame_get_buffer(converted_.get(), 0), "cannot allocate an audio frame");
    }
    // A nullptr input with 0 samples makes the resampler flush what it buffers.
    const int converted = swr_convert(converter_.get(), converted_->data, converted_->nb_samples,
                                      const_cast<const uint8_t **>(input), samples);
    Check(converted, "cannot convert the samples");
    Check(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void **>(converted_->data), converted),
          "cannot queue the samples");
}

void SampleQueue::drain()
{
    // Without a resampler nothing was ever pushed, so nothing needs flushing; drained_ lets pop()
    // hand out a last short frame.
    if (converter_)
        convert(nullptr, 0);
    drained_ = true;
}

AVFrame *SampleQueue::pop()
{
    const int available = av_audio_fifo_size(fifo_.get());
    // Before drain() only whole frames go out; after it the rest comes out as one shorter frame,
    // then nullptr. E.g. frameSize 1024 with 2500 queued after drain: 1024, 1024, then 452.
    if (available == 0 || (available < frameSize_ && !drained_))
        return nullptr;
    // The encoder may still hold the previous frame's buffer; write into our own.
    Check(av_frame_make_writable(frame_.get()), "cannot allocate an audio frame");
    const int samples = std::min(available, frameSize_);
    Check(av_audio_fifo_read(fifo_.get(), reinterpret_cast<void **>(frame_->data), samples),
          "cannot read the queued samples");
    // Set on every pop, since the last frame may be shorter than frameSize.
    frame_->nb_samples = samples;
    return frame_.get();
}

} // namespace engine
