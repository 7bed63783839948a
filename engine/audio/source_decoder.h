// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/ffmpeg_handles.h"
#include "engine/bitstream/ape_tag_span.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace platform {
class ReadOnlyFile;
}

namespace engine {

/**
 * Demuxes and decodes the first audio stream of any file FFmpeg reads, packet by packet. The
 * decoder drops the encoder delay and padding that the source's gapless header declares (FFmpeg's
 * MP3 demuxer hands them on as skip-samples side data). A WAV file whose header's data size cannot
 * be right is read to the end of the file. An APEv2 tag after MP3 audio is not shown to FFmpeg,
 * which would decode its items as audio. Every byte comes through `file`, whose name `name` only
 * hints at the format; a raised `stop` ends any read, within FFmpeg too, and the call in progress
 * throws Stopped. Other failures throw std::runtime_error with a reason.
 */
class SourceDecoder
{
public:
    /** Thrown when `stop` was raised during a read. */
    struct Stopped
    { };

    SourceDecoder(const platform::ReadOnlyFile &file, const std::filesystem::path &name,
                  const std::atomic<bool> *stop = nullptr);
    ~SourceDecoder();
    SourceDecoder(const SourceDecoder &) = delete;
    SourceDecoder &operator=(const SourceDecoder &) = delete;

    /** The demuxer's name, e.g. "mp3", "wav", "flac". */
    std::string containerName() const;
    const AVCodecContext *codec() const { return codec_.get(); }
    const AVStream *stream() const { return stream_; }
    /** The demuxer, with the tags it read and any attached picture stream. */
    const AVFormatContext *container() const { return format_.get(); }

    /**
     * Reads the next packet of the audio stream and hands each frame it decodes to `sink`;
     * false when the source has ended (the decoder then also flushed its last frames).
     */
    bool decodeNext(const std::function<void(const AVFrame *)> &sink);

    /**
     * Samples per channel the source declares at its own rate, when it declares them reliably
     * (a FLAC or WAV header, not a guess from the bit rate); 0 when unknown.
     */
    std::int64_t declaredSamples() const;

    /**
     * Reads the next packet of the audio stream without decoding it, in place of decodeNext();
     * false when the source has ended.
     */
    bool readPacket(AVPacket *packet);
    /**
     * Where `size` bytes the demuxer read at `position` lie in the file, when they are the file's
     * own bytes there (not past a tag kept from the demuxer).
     */
    std::optional<std::uint64_t> fileOffsetOf(std::int64_t position, std::int64_t size) const;

private:
    void openContainer(const std::filesystem::path &name, bool bogusWavSize);
    void receiveFrames(const std::function<void(const AVFrame *)> &sink);
    bool stopped() const;
    void throwIfStopped() const;
    static int ReadBytes(void *opaque, uint8_t *data, int size);
    static int64_t Seek(void *opaque, int64_t offset, int whence);
    static int Interrupted(void *opaque);

    const platform::ReadOnlyFile &file_;
    const std::atomic<bool> *stop_;
    // FFmpeg reads the file but hiddenTag_; position_ counts those bytes.
    std::uint64_t position_ = 0;
    std::optional<ApeTagSpan> hiddenTag_;
    IoContextHandle io_; // before format_, which reads through it

    DemuxerHandle format_;
    CodecContextHandle codec_;
    FrameHandle frame_;
    PacketHandle packet_;
    AVStream *stream_ = nullptr;
    std::int64_t samplesToEnd_ = 0; // from the file size, for a WAV file read to its end
    bool ended_ = false;
};

} // namespace engine
