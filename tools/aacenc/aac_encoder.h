#pragma once

#include "wav_reader.h"

#include <cstddef>
#include <functional>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace aacenc {

/**
 * FFmpeg's native AAC-LC encoder fed with interleaved WAV samples. The samples are converted to
 * planar float by libswresample and passed on in frames of the encoder's fixed size, the way
 * FFmpeg's own command line feeds it, so the packets equal that tool's at the same bit rate.
 */
class AacEncoder
{
public:
    using PacketSink = std::function<void(AVPacket *)>;

    /** Opens the encoder for `format`'s rate and channels; throws std::runtime_error when it refuses them. */
    AacEncoder(const WavFormat &format, long bitRate);
    ~AacEncoder();
    AacEncoder(const AacEncoder &) = delete;
    AacEncoder &operator=(const AacEncoder &) = delete;

    const AVCodecContext *context() const { return codec_.get(); }
    /** Frames the encoder takes at once; only the last call to encode may pass fewer. */
    int frameSize() const;

    /** Encodes `frames` interleaved frames of the WAV format's sample type; hands every finished packet to `sink`. */
    void encode(const std::byte *samples, int frames, const PacketSink &sink);
    /** Flushes the encoder's delayed packets to `sink`; nothing may be encoded afterwards. */
    void finish(const PacketSink &sink);

private:
    struct Release
    {
        void operator()(AVCodecContext *codec) const;
        void operator()(SwrContext *converter) const;
        void operator()(AVFrame *frame) const;
        void operator()(AVPacket *packet) const;
    };

    void receivePackets(const PacketSink &sink);

    std::unique_ptr<AVCodecContext, Release> codec_;
    std::unique_ptr<SwrContext, Release> converter_;
    std::unique_ptr<AVFrame, Release> frame_;
    std::unique_ptr<AVPacket, Release> packet_;
    long long nextPts_ = 0;
};

} // namespace aacenc
