// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/conversion.h"
#include "platform/staged_file.h"

#include <filesystem>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace engine {

/**
 * AAC packets written through libavformat's ADTS muxer (a raw .aac file) or its MP4 muxer (an
 * .m4a file whose edit list cuts the encoder's priming and padding) into a staged file beside the
 * destination, which appears under its name only on commit(). Failures (the disk is full, a
 * permission) throw std::runtime_error naming the destination.
 */
class AacFileOutput
{
public:
    /** With `tagsFrom`, the source's tags go into the file (ADTS: as an ID3v2.4 tag at its start). */
    AacFileOutput(const std::filesystem::path &destination, const AVCodecContext *encoder, OutputFormat format,
                  const AVFormatContext *tagsFrom = nullptr);
    ~AacFileOutput();
    AacFileOutput(const AacFileOutput &) = delete;
    AacFileOutput &operator=(const AacFileOutput &) = delete;

    /** Writes one encoder packet (timestamps in the encoder's time base). */
    void write(AVPacket *packet);
    /** Packets written so far. */
    long long packets() const { return packets_; }
    /**
     * Ends the stream and gives the file its name: false, leaving no file, when `publish` is
     * NoReplace and the name was taken at that instant.
     */
    bool commit(platform::StagedFile::Publish publish = platform::StagedFile::Publish::Replace);

private:
    struct Release
    {
        void operator()(AVFormatContext *format) const;
        void operator()(AVIOContext *io) const;
    };

    static int WriteBytes(void *opaque, uint8_t *data, int size);
    static int64_t Seek(void *opaque, int64_t offset, int whence);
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
