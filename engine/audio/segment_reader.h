// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/ffmpeg_handles.h"
#include "engine/audio/stop_flags.h"

#include <cstdint>
#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace platform {
class ReadOnlyFile;
}

namespace engine {

struct PacketIndex;

/**
 * Decodes a source from a sample on: the samples the decoder of the whole source gives from there,
 * found through the source's packet index, read with its own decoder, which is fed a few packets
 * before the first to settle. Throws Misaligned when the decoder's output does not line up with
 * the index (a damaged packet it passed over, a change of format part-way), SourceDecoder::Stopped
 * when a stop flag is raised, std::runtime_error when a read fails.
 */
class SegmentReader
{
public:
    /** The source cannot be read in pieces that join exactly; it is to be decoded whole. */
    struct Misaligned
    { };

    using Sink = std::function<void(const AVFrame *frame, int skip)>;

    /** From the source's output sample `firstSample` (after the decoder's start is skipped). */
    SegmentReader(const platform::ReadOnlyFile &file, const PacketIndex &index, std::int64_t firstSample,
                  StopFlags stop);
    ~SegmentReader();
    SegmentReader(const SegmentReader &) = delete;
    SegmentReader &operator=(const SegmentReader &) = delete;

    /**
     * Decodes the next packet and hands each frame to `sink`, with the samples at its start that
     * lie before the first sample wanted; false when the source has ended.
     */
    bool readNext(const Sink &sink);

private:
    void receiveFrames(const Sink &sink);

    const platform::ReadOnlyFile &file_;
    const PacketIndex &index_;
    const StopFlags stop_;
    CodecContextHandle codec_;
    FrameHandle frame_;
    PacketHandle packet_;
    std::size_t next_ = 0; // the next packet to feed
    std::int64_t wanted_ = 0; // the output sample the next frame handed on must start at or before
    bool started_ = false; // a frame was handed on
    bool ended_ = false;
};

} // namespace engine
