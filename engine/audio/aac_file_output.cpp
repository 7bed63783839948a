// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/aac_file_output.h"

#include "engine/audio/ffmpeg_error.h"
#include "engine/tags/result_tag_writer.h"
#include "engine/tags/source_tags.h"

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
        throw OutputFailure(error.code(), error.what());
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
    if (format == OutputFormat::Mp4) {
        // The edit list is in the movie's time scale: the sample rate states any length exactly.
        av_dict_set_int(&options, "movie_timescale", encoder->sample_rate, 0);
        // Its tags go in once the muxer has finished the file (finish()).
        if (tags && (!tags->fields.empty() || tags->cover))
            mp4Tags_ = tags;
    } else if (tags) {
        // The ADTS muxer's own ID3 writer knows few frames and writes any attached picture as
        // audio: the tag is written here, before the muxer's first byte.
        const std::string id3 = Id3v24Tag(tags->fields);
        avio_write(io_.get(), reinterpret_cast<const unsigned char *>(id3.data()), static_cast<int>(id3.size()));
    }
    const int written = avformat_write_header(format_.get(), &options);
    av_dict_free(&options);
    check(written, "cannot write");
}

AacFileOutput::~AacFileOutput() = default;

int AacFileOutput::WriteBytes(void *opaque, uint8_t *data, int size)
{
    return static_cast<AacFileOutput *>(opaque)->writeToFile(data, size);
}

int AacFileOutput::writeToFile(const uint8_t *data, int size)
{
    const int error = file_.write(data, static_cast<std::size_t>(size));
    if (error != 0) {
        writeError_ = error;
        return AVERROR(error);
    }
    return size;
}

int64_t AacFileOutput::Seek(void *opaque, int64_t offset, int whence)
{
    if (whence & AVSEEK_SIZE)
        return -1; // the muxer does without the size
    return static_cast<AacFileOutput *>(opaque)->file_.seek(offset, whence & ~AVSEEK_FORCE);
}

void AacFileOutput::check(int result, const char *what) const
{
    if (result >= 0)
        return;
    const int code = writeError_ != 0 ? AVERROR(writeError_) : result;
    const std::error_code system = SystemCodeOf(code);
    throw ConversionFailure(system ? OutputFailureKind(system) : FailureKind::Other,
                            std::string(what) + " '" + destination_.string() + "': " + FfmpegErrorText(code), system);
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

void AacFileOutput::finish()
{
    if (finished_)
        return;
    check(av_write_trailer(format_.get()), "cannot write");
    avio_flush(io_.get());
    check(io_->error, "cannot write");
    if (mp4Tags_) {
        try {
            WriteMp4Tags(file_, mp4Tags_->fields, mp4Tags_->cover ? &*mp4Tags_->cover : nullptr);
        } catch (const ConversionFailure &failure) {
            throw ConversionFailure(failure.kind(),
                                    "cannot write the tags into '" + destination_.string() + "': " + failure.what(),
                                    failure.code());
        } catch (const std::runtime_error &error) {
            throw std::runtime_error("cannot write the tags into '" + destination_.string() + "': " + error.what());
        }
    }
    if (packets_ == 0)
        throw std::runtime_error("the result would be empty");
    try {
        file_.sync();
    } catch (const std::system_error &error) {
        throw OutputFailure(error.code(), error.what());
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
        throw OutputFailure(error.code(), error.what());
    }
    return true;
}

} // namespace engine
