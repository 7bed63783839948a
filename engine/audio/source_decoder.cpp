// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/source_decoder.h"

#include "engine/bitstream/ape_tag_span.h"
#include "engine/audio/ffmpeg_error.h"
#include "engine/bitstream/wav_data_chunk.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace engine {

namespace {

// Sorts an FFmpeg error from opening or probing the container into a failure kind, so callers can
// tell a file that cannot be read from one whose bytes are wrong.
ConversionFailure OpenFailure(int result)
{
    // FFmpeg answers "invalid argument" when no demuxer recognises the bytes at all.
    if (result == AVERROR_INVALIDDATA || result == AVERROR(EINVAL))
        return ConversionFailure(FailureKind::SourceDamaged, "not an audio file (no format FFmpeg reads)");
    // An error that SystemCodeOf maps to a system code is reported as unreadable and carries that
    // code. Any other FFmpeg error is taken as damage in the file's contents.
    const std::error_code system = SystemCodeOf(result);
    return ConversionFailure(system ? FailureKind::SourceUnreadable : FailureKind::SourceDamaged,
                             "cannot open the file: " + FfmpegErrorText(result), system);
}

constexpr int BufferSize = 32 * 1024; // as FFmpeg's own file reader

} // namespace

SourceDecoder::SourceDecoder(const platform::ReadOnlyFile &file, const std::filesystem::path &name,
                             const std::atomic<bool> *stop)
    : file_(file)
    , stop_(stop)
{
    // An empty file is refused before any probing, so FFmpeg is never handed zero bytes.
    if (file.size() == 0)
        throw ConversionFailure(FailureKind::SourceDamaged, "the file is empty");
    const ReadBytesAt readSource
        = [&file](std::uint64_t offset, void *data, std::size_t count) { return file.readAt(offset, data, count); };
    const std::optional<WavDataChunk> wavData = FindWavDataChunk(file.size(), readSource);
    // A data chunk whose declared size HasBogusDataSize rejects has two effects. openContainer
    // passes ignore_length, and the end of the constructor counts the samples from the file size
    // instead.
    const bool bogusWavSize = wavData && HasBogusDataSize(*wavData);
    // The tag is found before the first open so that ReadBytes and Seek already hide it while
    // FFmpeg probes the format.
    hiddenTag_ = FindApeTag(file.size(), readSource);
    openContainer(name, bogusWavSize);
    // libavformat's readers of every other format that may end in an APEv2 tag read it (and its
    // cover) and stop their audio before it; MP3's reader takes it for audio, so only it is not shown it.
    if (hiddenTag_ && containerName() != "mp3") {
        // Every non-MP3 demuxer gets the file back in full. The first probe read with the tag
        // hidden, so the container is opened again; openContainer rewinds position_ for it.
        hiddenTag_.reset();
        openContainer(name, bogusWavSize);
    }

    int result = 0;
    const AVCodec *decoder = nullptr;
    // On success this gives both the stream index and the decoder. A negative result is an FFmpeg
    // error code, which is sorted into the two cases below.
    const int index = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        throw ConversionFailure(FailureKind::SourceDamaged, "holds no audio stream");
    if (index < 0 || !decoder)
        throw ConversionFailure(FailureKind::SourceUnsupported,
                                "no decoder for its audio ("
                                    + std::string(index >= 0
                                                      ? avcodec_get_name(format_->streams[index]->codecpar->codec_id)
                                                      : FfmpegErrorText(index))
                                    + ")");
    stream_ = format_->streams[index];
    // The demuxer drops packets of the other streams. decodeNext and readPacket still skip any
    // packet whose stream index differs.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            format_->streams[i]->discard = AVDISCARD_ALL;
    }

    codec_.reset(avcodec_alloc_context3(decoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    // Any of the three allocations failing counts as out of memory. The handles free whichever of
    // them did succeed.
    if (!codec_ || !frame_ || !packet_)
        throw std::bad_alloc();
    if ((result = avcodec_parameters_to_context(codec_.get(), stream_->codecpar)) < 0)
        throw FfmpegError("cannot set up the decoder", result);
    // The decoder then reads packet timestamps in the stream's own units.
    codec_->pkt_timebase = stream_->time_base;
    codec_->thread_count = 1; // one job per file; the jobs keep the processors busy
    if ((result = avcodec_open2(codec_.get(), decoder, nullptr)) < 0)
        throw FfmpegError("cannot open the " + std::string(decoder->name) + " decoder", result);

    // block_align is the bytes of one sample frame; the check keeps the division off zero.
    // Example: 16-bit stereo has block_align 4, so data at offset 44 in a 176444-byte file gives
    // 176400 / 4 = 44100 samples. When block_align is 0, samplesToEnd_ stays 0.
    if (bogusWavSize && stream_->codecpar->block_align > 0)
        samplesToEnd_ = static_cast<std::int64_t>((wavData->fileSize - wavData->offset)
                                                  / static_cast<unsigned>(stream_->codecpar->block_align));
}

void SourceDecoder::openContainer(const std::filesystem::path &name, bool bogusWavSize)
{
    // format_ goes first because it reads through io_. position_ restarts at 0 for the new probe.
    format_.reset();
    io_.reset();
    position_ = 0;
    // The buffer comes from av_malloc because the AVIO context takes it over. Until
    // avio_alloc_context succeeds it is freed here, since no context owns it yet.
    auto *buffer = static_cast<unsigned char *>(av_malloc(BufferSize));
    if (!buffer)
        throw std::bad_alloc();
    // Write flag 0 makes the context read-only. `this` reaches ReadBytes and Seek as their opaque
    // pointer.
    io_.reset(
        avio_alloc_context(buffer, BufferSize, 0, this, &SourceDecoder::ReadBytes, nullptr, &SourceDecoder::Seek));
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    AVDictionary *options = nullptr;
    // Local files only: a playlist inside a source must not reach out to the network.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (bogusWavSize)
        av_dict_set(&options, "ignore_length", "1", 0);

    AVFormatContext *format = avformat_alloc_context();
    if (!format) {
        av_dict_free(&options);
        throw std::bad_alloc();
    }
    // With custom I/O FFmpeg leaves pb to its owner, io_. The interrupt callback lets FFmpeg's own
    // waits notice a stop.
    format->pb = io_.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = AVIOInterruptCB{&SourceDecoder::Interrupted, this};

    // The name only hints at the format; FFmpeg frees the context when it fails.
    int result = avformat_open_input(&format, name.c_str(), nullptr, &options);
    // Options FFmpeg did not consume are still in the dictionary, so it is freed whatever the
    // result.
    av_dict_free(&options);
    // Owned before a stop can throw; FFmpeg has freed it when the open failed.
    if (result >= 0)
        format_.reset(format);
    // The stop is checked before the result. An open that failed because of a stop then throws
    // Stopped, not an open failure.
    throwIfStopped();
    if (result < 0)
        throw OpenFailure(result);
    // This may read and decode some packets to fill in the stream parameters, so it can be stopped
    // too.
    result = avformat_find_stream_info(format_.get(), nullptr);
    throwIfStopped();
    if (result < 0)
        throw OpenFailure(result);
}

SourceDecoder::~SourceDecoder() = default;

// Maps FFmpeg's view of the file, which lacks hiddenTag_, onto file offsets. Example: with a tag
// at 1000 of 200 bytes, a read of 32 at position 990 is cut to 10 bytes, and a read at 1000 starts
// at file offset 1200.
int SourceDecoder::ReadBytes(void *opaque, uint8_t *data, int size)
{
    auto *self = static_cast<SourceDecoder *>(opaque);
    if (self->stopped())
        return AVERROR_EXIT;
    std::uint64_t inFile = self->position_;
    auto count = static_cast<std::uint64_t>(size);
    if (const std::optional<ApeTagSpan> &hidden = self->hiddenTag_) {
        if (inFile >= hidden->offset)
            inFile += hidden->size;
        else
            count = std::min(count, hidden->offset - inFile);
    }
    // A negative result is taken as a negated error number and passed on as an FFmpeg error. Zero
    // ends the stream.
    const std::int64_t read = self->file_.readAt(inFile, data, static_cast<std::size_t>(count));
    if (read < 0)
        return AVERROR(static_cast<int>(-read));
    if (read == 0)
        return AVERROR_EOF;
    // position_ counts the bytes FFmpeg sees, not file offsets.
    self->position_ += static_cast<std::uint64_t>(read);
    return static_cast<int>(read);
}

int64_t SourceDecoder::Seek(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<SourceDecoder *>(opaque);
    // FFmpeg sees the file shortened by the hidden tag. Example: 10000 bytes with a 500-byte tag
    // report a size of 9500.
    const auto size = static_cast<int64_t>(self->file_.size() - (self->hiddenTag_ ? self->hiddenTag_->size : 0));
    // AVSEEK_FORCE is ignored: a seek here only moves position_.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += static_cast<int64_t>(self->position_); break;
    case SEEK_END: offset += size; break;
    default: return AVERROR(EINVAL);
    }
    // Only negative targets are refused. A target past the end is accepted, and reads there get
    // whatever readAt gives.
    if (offset < 0)
        return AVERROR(EINVAL);
    self->position_ = static_cast<std::uint64_t>(offset);
    return offset;
}

int SourceDecoder::Interrupted(void *opaque)
{
    // FFmpeg polls this during blocking work; a nonzero answer makes it give up.
    return static_cast<const SourceDecoder *>(opaque)->stopped() ? 1 : 0;
}

bool SourceDecoder::stopped() const
{
    // A relaxed load is enough: the flag carries no other data with it.
    return stop_ && stop_->load(std::memory_order_relaxed);
}

void SourceDecoder::throwIfStopped() const
{
    if (stopped())
        throw Stopped{};
}

std::string SourceDecoder::containerName() const
{
    return format_->iformat->name;
}

// Reads at most one audio packet per call. At the end it flushes the decoder with a null packet
// and sets ended_, so later calls return false without touching FFmpeg.
bool SourceDecoder::decodeNext(const std::function<void(const AVFrame *)> &sink)
{
    if (ended_)
        return false;
    for (;;) {
        const int result = av_read_frame(format_.get(), packet_.get());
        if (result == AVERROR_EOF) {
            // A stop can reach here as an end or an error, so the flag is checked before either is
            // taken as real.
            throwIfStopped();
            ended_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            receiveFrames(sink);
            return false;
        }
        if (result < 0) {
            throwIfStopped();
            throw SourceReadFailure(result);
        }
        if (packet_->stream_index != stream_->index) {
            av_packet_unref(packet_.get());
            continue;
        }
        // The packet is released right after sending; the decoder keeps its own reference.
        const int sent = avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        // A damaged packet is passed over, as FFmpeg's command line does.
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            throw FfmpegError("cannot decode", sent, FailureKind::SourceDamaged);
        // Returns true even when the packet yielded no frame yet, since the decoder may need more
        // input first.
        receiveFrames(sink);
        return true;
    }
}

// Drains every frame the decoder has ready. EAGAIN means it wants more input, and EOF means it is
// flushed. Frames with no samples are not passed on, and frame_ is unreferenced each time so it
// can be reused.
void SourceDecoder::receiveFrames(const std::function<void(const AVFrame *)> &sink)
{
    for (;;) {
        const int result = avcodec_receive_frame(codec_.get(), frame_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result == AVERROR_INVALIDDATA)
            continue;
        if (result < 0)
            throw FfmpegError("cannot decode", result, FailureKind::SourceDamaged);
        if (frame_->nb_samples > 0)
            sink(frame_.get());
        av_frame_unref(frame_.get());
    }
}

// On true the caller's packet holds a reference the caller must release. The stop is checked after
// every read, even a successful one.
bool SourceDecoder::readPacket(AVPacket *packet)
{
    for (;;) {
        const int result = av_read_frame(format_.get(), packet);
        throwIfStopped();
        if (result == AVERROR_EOF)
            return false;
        if (result < 0)
            throw SourceReadFailure(result);
        if (packet->stream_index == stream_->index)
            return true;
        av_packet_unref(packet);
    }
}

// Offsets are shown to FFmpeg unchanged up to the hidden tag's start. Any range reaching past it
// gets nothing rather than a shifted offset. Example: with the tag at 1000, position 990 size 10
// gives 990; size 11 gives nothing.
std::optional<std::uint64_t> SourceDecoder::fileOffsetOf(std::int64_t position, std::int64_t size) const
{
    if (position < 0 || size < 0)
        return std::nullopt;
    const auto inFile = static_cast<std::uint64_t>(position);
    if (hiddenTag_ && inFile + static_cast<std::uint64_t>(size) > hiddenTag_->offset)
        return std::nullopt;
    return inFile;
}

// The count from the file size wins. Otherwise only a duration the demuxer took from the stream is
// trusted, rescaled to samples. Example: duration 10000 in a 1/1000 time base at 48000 Hz gives
// 480000.
std::int64_t SourceDecoder::declaredSamples() const
{
    if (samplesToEnd_ > 0)
        return samplesToEnd_;
    if (stream_->duration == AV_NOPTS_VALUE || stream_->duration <= 0
        || format_->duration_estimation_method != AVFMT_DURATION_FROM_STREAM)
        return 0;
    return av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, codec_->sample_rate});
}

} // namespace engine
