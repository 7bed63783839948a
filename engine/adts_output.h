#pragma once

#include "platform/staged_file.h"

#include <filesystem>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace engine {

/**
 * AAC packets written through libavformat's ADTS muxer into a staged file beside the
 * destination, which appears under its name only on commit(). Failures (the disk is full, a
 * permission) throw std::runtime_error naming the destination.
 */
class AdtsOutput
{
public:
    AdtsOutput(const std::filesystem::path &destination, const AVCodecContext *encoder);
    ~AdtsOutput();
    AdtsOutput(const AdtsOutput &) = delete;
    AdtsOutput &operator=(const AdtsOutput &) = delete;

    /** Writes one encoder packet (timestamps in the encoder's time base). */
    void write(AVPacket *packet);
    /** Packets written so far. */
    long long packets() const { return packets_; }
    /** Ends the stream and moves the file into place. */
    void commit();

private:
    struct Release
    {
        void operator()(AVFormatContext *format) const;
        void operator()(AVIOContext *io) const;
    };

    static int WriteBytes(void *opaque, uint8_t *data, int size);
    void check(int result, const char *what) const;

    std::filesystem::path destination_;
    platform::StagedFile file_;
    int writeError_ = 0; // errno of the first failed write
    std::unique_ptr<AVIOContext, Release> io_;
    std::unique_ptr<AVFormatContext, Release> format_;
    const AVCodecContext *encoder_;
    long long packets_ = 0;
};

} // namespace engine
