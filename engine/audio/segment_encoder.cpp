// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/segment_encoder.h"

#include "engine/audio/aac_encoder.h"
#include "engine/audio/loudness_meter.h"
#include "engine/audio/packet_index.h"
#include "engine/audio/sample_queue.h"
#include "engine/audio/segment_reader.h"
#include "engine/audio/source_decoder.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <limits>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace engine {

// Decoded frames pass through the queue into fixed-size frames; each frame is counted and measured
// only when it lies in the segment, then encoded, and the sink keeps the packets whose frame
// number falls in the segment.
EncodedSegment EncodeSegment(const SegmentedSource &source, std::int64_t segment, StopFlags stop,
                             const std::function<void()> &progressed)
{
    const SegmentPlan &plan = source.plan;
    const AVCodecContext *model = source.model->context();
    const std::int64_t frameSize = source.model->frameSize();
    // Frames are numbered from the stream's start; packet n ends with frame n's samples.
    const std::int64_t firstFrame = std::max<std::int64_t>(0, segment * plan.segmentFrames - plan.overlapFrames);
    const std::int64_t keepFrom = segment * plan.segmentFrames;
    const std::int64_t keepTo
        = segment + 1 == plan.count ? std::numeric_limits<std::int64_t>::max() : keepFrom + plan.segmentFrames;

    AacEncoder encoder(model->sample_rate, model->ch_layout, model->bit_rate);
    encoder.startAt(firstFrame * frameSize);
    const std::int64_t delay = encoder.context()->initial_padding;
    SampleQueue queue(model->sample_rate, encoder.context()->ch_layout, static_cast<int>(frameSize));
    SegmentReader reader(*source.file, *source.index, firstFrame * frameSize, stop);
    EncodedSegment encoded;
    if (source.measureLoudness)
        encoded.loudness = std::make_unique<LoudnessMeter>(model->sample_rate, encoder.context()->ch_layout);

    bool done = false;
    const AacEncoder::PacketSink keep = [&](AVPacket *packet) {
        // Adding the encoder delay back to the stamp gives the frame the packet ends with; e.g.
        // frameSize 1024 and delay 1024: the packet stamped -1024 is number 0.
        const std::int64_t number = (packet->pts + delay) / frameSize;
        if (number >= keepFrom && number < keepTo) {
            PacketHandle copy(av_packet_clone(packet));
            if (!copy)
                throw std::bad_alloc();
            encoded.packets.push_back(std::move(copy));
        }
        // Once the packet that ends the segment's last frame is out, reading and encoding stop.
        done = done || number >= keepTo - 1;
    };
    std::int64_t frame = firstFrame;
    bool fed = false;
    const auto encodeQueued = [&] {
        while (!done) {
            AVFrame *samples = queue.pop();
            if (!samples)
                return;
            if (frame >= keepFrom && frame < keepTo) {
                encoded.samples += samples->nb_samples;
                if (encoded.loudness)
                    encoded.loudness->add(samples);
            }
            ++frame;
            // Records that the encoder got a frame, so it is flushed only when it has something to
            // give back.
            fed = true;
            encoder.encode(samples, keep);
        }
    };
    const SegmentReader::Sink push = [&queue](const AVFrame *decoded, int skip) { queue.push(decoded, skip); };
    while (!done && reader.readNext(push)) {
        encodeQueued();
        if (progressed)
            progressed();
    }
    if (!done) {
        // The source ended within the segment: it is the last that holds any of it.
        queue.drain();
        encodeQueued();
        // The encoder is flushed only when the segment is still unfinished, so its held-back
        // packets still reach the sink.
        if (!done && fed)
            encoder.finish(keep);
    }
    // A stop raised after the last read would go unseen by the reader, so it is checked here
    // before a result is returned.
    if (stop.raised())
        throw SourceDecoder::Stopped{};
    return encoded;
}

} // namespace engine
