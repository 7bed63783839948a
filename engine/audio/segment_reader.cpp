// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/segment_reader.h"

#include "engine/audio/ffmpeg_error.h"
#include "engine/audio/packet_index.h"
#include "engine/audio/source_decoder.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace engine {

// Opens a decoder from the index's codec parameters and picks the first packet to feed: the one
// holding the wanted sample, moved back by the settling packets.
SegmentReader::SegmentReader(const platform::ReadOnlyFile &file, const PacketIndex &index, std::int64_t firstSample,
                             StopFlags stop)
    : file_(file)
    , index_(index)
    , stop_(stop)
    , wanted_(firstSample)
{
    const AVCodec *decoder = avcodec_find_decoder(index.parameters->codec_id);
    if (!decoder)
        throw ConversionFailure(FailureKind::SourceUnsupported, "no decoder for its audio");
    codec_.reset(avcodec_alloc_context3(decoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!codec_ || !frame_ || !packet_)
        throw std::bad_alloc();
    int result = avcodec_parameters_to_context(codec_.get(), index.parameters.get());
    if (result < 0)
        throw FfmpegError("cannot set up the decoder", result);
    // Packets are stamped with their first sample, so every frame says where it belongs.
    codec_->pkt_timebase = AVRational{1, index.parameters->sample_rate};
    // One thread keeps the decoder's output in step with the packets fed to it.
    codec_->thread_count = 1;
    if ((result = avcodec_open2(codec_.get(), decoder, nullptr)) < 0)
        throw FfmpegError("cannot open the " + std::string(decoder->name) + " decoder", result);
    // Index samples count the decoder's skipped start as well; e.g. startSkip 1105 and firstSample
    // 0 look for decoder sample 1105.
    const std::size_t holding = index.packetHolding(firstSample + index.startSkip);
    // Clamped at packet 0, so a segment near the start gets fewer settling packets; e.g. holding 3
    // with 8 settling packets starts at 0.
    next_ = holding - std::min<std::size_t>(holding, static_cast<std::size_t>(index.settlingPackets));
}

SegmentReader::~SegmentReader() = default;

bool SegmentReader::readNext(const Sink &sink)
{
    if (stop_.raised())
        throw SourceDecoder::Stopped{};
    if (ended_)
        return false;
    if (next_ == index_.packets.size()) {
        ended_ = true;
        // A null packet makes the decoder drain, and receiveFrames then takes whatever it still
        // holds.
        avcodec_send_packet(codec_.get(), nullptr);
        receiveFrames(sink);
        return false;
    }
    const IndexedPacket &indexed = index_.packets[next_];
    int result = av_new_packet(packet_.get(), static_cast<int>(indexed.size));
    if (result < 0)
        throw std::bad_alloc();
    const std::int64_t read = file_.readAt(indexed.offset, packet_->data, indexed.size);
    if (read < 0)
        throw ConversionFailure(FailureKind::SourceUnreadable,
                                "cannot read the file: " + std::string(std::strerror(static_cast<int>(-read))),
                                std::error_code(static_cast<int>(-read), std::generic_category()));
    // A short read means the file got shorter after it was indexed.
    if (read != indexed.size)
        throw ConversionFailure(FailureKind::SourceChanged, "cannot read the file: it became shorter");
    // Stamped from the index, so each frame's pts tells where it lies and receiveFrames can check
    // it.
    packet_->pts = packet_->dts = indexed.start;
    packet_->duration = indexed.samples;
    // The skip side data goes back on the same packet, so this decoder drops the same start
    // samples as the decoder of the whole file.
    if (const auto side = index_.skipSideData.find(next_); side != index_.skipSideData.end()) {
        std::uint8_t *data = av_packet_new_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, side->second.size());
        if (!data)
            throw std::bad_alloc();
        std::memcpy(data, side->second.data(), side->second.size());
    }
    ++next_;
    result = avcodec_send_packet(codec_.get(), packet_.get());
    av_packet_unref(packet_.get());
    // Invalid data is passed over; if that loses samples, the next frame's stamp no longer lines
    // up and receiveFrames throws Misaligned.
    if (result < 0 && result != AVERROR_INVALIDDATA)
        throw FfmpegError("cannot decode", result, FailureKind::SourceDamaged);
    receiveFrames(sink);
    return true;
}

void SegmentReader::receiveFrames(const Sink &sink)
{
    for (;;) {
        const int result = avcodec_receive_frame(codec_.get(), frame_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result == AVERROR_INVALIDDATA)
            continue;
        if (result < 0)
            throw FfmpegError("cannot decode", result, FailureKind::SourceDamaged);
        // Unrefs the frame when each pass ends, by continue or by a throw too, so frame_ is empty
        // for the next receive.
        const std::unique_ptr<AVFrame, void (*)(AVFrame *)> unref(frame_.get(), av_frame_unref);
        const int samples = frame_->nb_samples;
        if (samples <= 0)
            continue;
        // A frame with no stamp, or with a rate or channel count unlike the index's, cannot be
        // placed on the index's time line.
        if (frame_->pts == AV_NOPTS_VALUE || frame_->sample_rate != index_.parameters->sample_rate
            || frame_->ch_layout.nb_channels != index_.parameters->ch_layout.nb_channels)
            throw Misaligned{};
        const std::int64_t first = frame_->pts - index_.startSkip;
        // Settling frames before the wanted sample are dropped; once frames are handed on, each
        // must follow the last with neither gap nor overlap.
        if (first + samples <= wanted_ && !started_)
            continue;
        if (first > wanted_ || (started_ && first != wanted_))
            throw Misaligned{};
        // The skip is the part of a frame that straddles the wanted sample lying before it; it is
        // zero once frames are handed on.
        sink(frame_.get(), static_cast<int>(wanted_ - first));
        wanted_ = first + samples;
        started_ = true;
    }
}

} // namespace engine
