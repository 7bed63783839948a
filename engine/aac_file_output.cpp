// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/aac_file_output.h"

#include "engine/carried_tags.h"
#include "engine/ffmpeg_error.h"
#include "engine/id3v2_tag_writer.h"
#include "engine/mp4_freeform_atoms.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace engine {

namespace {

constexpr int BufferSize = 64 * 1024;

platform::StagedFile StageBeside(const std::filesystem::path &destination)
{
    try {
        return platform::StagedFile(destination);
    } catch (const std::system_error &error) {
        throw std::runtime_error(error.what());
    }
}

const char *MuxerName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Adts: return "adts";
    case OutputFormat::Mp4: return "ipod"; // the MP4 muxer as it writes .m4a files
    }
    return "adts";
}

} // namespace

void AacFileOutput::Release::operator()(AVFormatContext *format) const
{
    avformat_free_context(format);
}

void AacFileOutput::Release::operator()(AVIOContext *io) const
{
    av_freep(&io->buffer);
    avio_context_free(&io);
}

AacFileOutput::AacFileOutput(const std::filesystem::path &destination, const AVCodecContext *encoder,
                             OutputFormat format, const SourceTags *tags)
    : destination_(destination)
    , file_(StageBeside(destination))
    , encoder_(encoder)
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(BufferSize));
    if (!buffer)
        throw std::bad_alloc();
    // The MP4 muxer goes back to fill in sizes and writes its index at the end; ADTS only appends.
    const auto seek = format == OutputFormat::Mp4 ? &AacFileOutput::Seek : nullptr;
    io_.reset(avio_alloc_context(buffer, BufferSize, 1, this, nullptr, &AacFileOutput::WriteBytes, seek));
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    AVFormatContext *muxer = nullptr;
    check(avformat_alloc_output_context2(&muxer, nullptr, MuxerName(format), nullptr), "cannot set up the muxer");
    format_.reset(muxer);
    format_->pb = io_.get();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVStream *stream = avformat_new_stream(format_.get(), nullptr);
    if (!stream)
        throw std::bad_alloc();
    check(avcodec_parameters_from_context(stream->codecpar, encoder), "cannot set up the muxer");
    stream->time_base = encoder->time_base;
    AVDictionary *options = nullptr;
    const AVStream *cover = nullptr;
    if (format == OutputFormat::Mp4) {
        // The edit list is in the movie's time scale: the sample rate states any length exactly.
        av_dict_set_int(&options, "movie_timescale", encoder->sample_rate, 0);
        if (tags) {
            cover = CarryTags(*tags, format_.get());
            freeform_ = FreeformFields(*tags);
        }
    } else if (tags) {
        // The ADTS muxer's own ID3 writer knows few frames and writes any attached picture as
        // audio: the tag is written here, before the muxer's first byte.
        const std::string id3 = Id3v24Tag(tags->fields);
        avio_write(io_.get(), reinterpret_cast<const unsigned char *>(id3.data()), static_cast<int>(id3.size()));
    }
    const int written = avformat_write_header(format_.get(), &options);
    av_dict_free(&options);
    check(written, "cannot write");
    if (cover)
        check(WriteCover(*tags, format_.get(), cover), "cannot write the cover into");
}

AacFileOutput::~AacFileOutput() = default;

int AacFileOutput::WriteBytes(void *opaque, uint8_t *data, int size)
{
    auto *self = static_cast<AacFileOutput *>(opaque);
    if (self->tailStart_ < 0 || self->position_ + size <= self->tailStart_)
        return self->writeToFile(data, size);
    // Held back: the part of the write at or past the tail's start goes into the tail.
    const long long before = std::max(0LL, self->tailStart_ - self->position_);
    if (before > 0 && self->writeToFile(data, static_cast<int>(before)) < 0)
        return AVERROR(self->writeError_);
    const auto offset = static_cast<std::size_t>(self->position_ - self->tailStart_);
    const auto held = static_cast<std::size_t>(size - before);
    if (self->tail_.size() < offset + held)
        self->tail_.resize(offset + held);
    std::memcpy(self->tail_.data() + offset, data + before, held);
    self->position_ += static_cast<long long>(held);
    return size;
}

int AacFileOutput::writeToFile(const uint8_t *data, int size)
{
    const int error = file_.write(data, static_cast<std::size_t>(size));
    if (error != 0) {
        writeError_ = error;
        return AVERROR(error);
    }
    position_ += size;
    return size;
}

int64_t AacFileOutput::Seek(void *opaque, int64_t offset, int whence)
{
    if (whence & AVSEEK_SIZE)
        return -1; // the muxer does without the size
    auto *self = static_cast<AacFileOutput *>(opaque);
    const long long position = self->file_.seek(offset, whence & ~AVSEEK_FORCE);
    if (position >= 0)
        self->position_ = position;
    return position;
}

void AacFileOutput::check(int result, const char *what) const
{
    if (result >= 0)
        return;
    const int code = writeError_ != 0 ? AVERROR(writeError_) : result;
    throw std::runtime_error(std::string(what) + " '" + destination_.string() + "': " + FfmpegErrorText(code));
}

void AacFileOutput::write(AVPacket *packet)
{
    packet->stream_index = 0;
    av_packet_rescale_ts(packet, encoder_->time_base, format_->streams[0]->time_base);
    check(av_write_frame(format_.get(), packet), "cannot write");
    // A write that failed (a full disk) ends the conversion now, not after the whole file is encoded.
    check(io_->error, "cannot write");
    ++packets_;
}

// The MP4 muxer writes its moov, the last atom of the file, in the trailer. With free-form
// fields the moov is held in memory, they are added to it, and then it is written out.
void AacFileOutput::writeTrailer()
{
    if (freeform_.empty()) {
        check(av_write_trailer(format_.get()), "cannot write");
        avio_flush(io_.get());
        return;
    }
    avio_flush(io_.get());
    tailStart_ = position_;
    const int written = av_write_trailer(format_.get());
    avio_flush(io_.get());
    const long long tailStart = tailStart_;
    tailStart_ = -1;
    check(written, "cannot write");
    check(io_->error, "cannot write");
    if (!AddFreeformAtoms(tail_, freeform_))
        throw std::runtime_error("cannot add the free-form tags to '" + destination_.string()
                                 + "': the muxer wrote no moov/udta/meta/ilst at the end");
    if (Seek(this, tailStart, SEEK_SET) < 0
        || writeToFile(reinterpret_cast<const uint8_t *>(tail_.data()), static_cast<int>(tail_.size())) < 0)
        check(AVERROR(EIO), "cannot write");
}

void AacFileOutput::finish()
{
    if (finished_)
        return;
    writeTrailer();
    check(io_->error, "cannot write");
    if (packets_ == 0)
        throw std::runtime_error("the result would be empty");
    try {
        file_.sync();
    } catch (const std::system_error &error) {
        throw std::runtime_error(std::string(error.what()));
    }
    finished_ = true;
}

bool AacFileOutput::commit(platform::StagedFile::Publish publish)
{
    finish();
    try {
        file_.commit(publish);
    } catch (const std::system_error &error) {
        if (publish == platform::StagedFile::Publish::NoReplace && error.code() == std::errc::file_exists)
            return false;
        throw std::runtime_error(std::string(error.what()));
    }
    return true;
}

} // namespace engine
