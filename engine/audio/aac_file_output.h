// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/ffmpeg_handles.h"
#include "engine/output_format.h"
#include "platform/staged_file.h"

#include <filesystem>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace engine {

struct SourceTags;

/**
 * AAC packets written through libavformat's ADTS muxer (a raw .aac file) or its MP4 muxer (an
 * .m4a file whose edit list cuts the encoder's priming and padding, in a movie time scale of the
 * sample rate so that it states the length to the sample) into a staged file beside the
 * destination, which appears under its name only on commit(). Failures (the disk is full, a
 * permission) throw std::runtime_error naming the destination.
 */
class AacFileOutput
{
public:
    /**
     * With `tags`, the source's tags go into the file: into an .m4a as MP4 items with the cover,
     * once the muxer has finished it (WriteMp4Tags); into a raw .aac as an ID3v2.4 tag of text
     * frames at its start, never a picture. `tags` must outlive the output.
     */
    AacFileOutput(const std::filesystem::path &destination, const AVCodecContext *encoder, OutputFormat format,
                  const SourceTags *tags = nullptr);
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
    /**
     * Writes the end of the file and flushes it to disk: what commit() would otherwise wait for,
     * so that a stop raised meanwhile (a stalled disk) is seen before the file takes its name.
     */
    void finish();

private:
    static int WriteBytes(void *opaque, uint8_t *data, int size);
    static int64_t Seek(void *opaque, int64_t offset, int whence);
    int writeToFile(const uint8_t *data, int size);
    void check(int result, const char *what) const;

    std::filesystem::path destination_;
    platform::StagedFile file_;
    int writeError_ = 0; // errno of the first failed write
    bool finished_ = false; // its end written and flushed to disk
    IoContextHandle io_;
    MuxerHandle format_;
    const AVCodecContext *encoder_;
    long long packets_ = 0;
    const SourceTags *mp4Tags_ = nullptr; // written into the .m4a once the muxer has finished it
};

} // namespace engine
