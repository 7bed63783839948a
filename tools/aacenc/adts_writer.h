#pragma once

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;

namespace aacenc {

/** Writes AAC packets as an ADTS stream (FFmpeg's "adts" muxer) to an open file descriptor. */
class AdtsWriter
{
public:
    /** Prepares the stream for the packets of `encoder`; throws std::runtime_error on failure. */
    AdtsWriter(int fd, const AVCodecContext *encoder);
    ~AdtsWriter();
    AdtsWriter(const AdtsWriter &) = delete;
    AdtsWriter &operator=(const AdtsWriter &) = delete;

    void write(AVPacket *packet);
    /** Writes what is buffered; throws std::runtime_error when any write failed. */
    void finish();

private:
    struct Release
    {
        void operator()(AVFormatContext *muxer) const;
    };

    static int writeBytes(void *opaque, uint8_t *data, int size);
    void throwIfWriteFailed() const;

    int fd_;
    int writeErrno_ = 0;
    std::unique_ptr<AVFormatContext, Release> muxer_;
    int timeBaseNum_ = 0;
    int timeBaseDen_ = 0;
};

} // namespace aacenc
