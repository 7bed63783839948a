/*
 * Sends AAC packets through FFmpeg's "adts" muxer into a file descriptor, using a custom AVIO
 * context whose write callback is writeBytes. The constructor sets up the muxer, its I/O buffer
 * and one stream that copies the encoder's parameters and time base, then writes the header. After
 * that, write() is called once per packet and finish() once at the end. A failed write in the
 * callback is stored in writeErrno_ and checked after each muxer call, so the operating system's
 * reason is reported ahead of FFmpeg's error code.
 */
#include "adts_writer.h"

#include "ffmpeg_error.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace aacenc {

namespace {
// Bytes libavformat collects before it hands them to writeBytes.
constexpr int IoBufferSize = 64 * 1024;
}

void AdtsWriter::Release::operator()(AVFormatContext *muxer) const
{
    if (muxer->pb) {
        // The buffer is freed through pb because libavformat may replace the one given to
        // avio_alloc_context, and avio_context_free does not free it.
        av_freep(&muxer->pb->buffer);
        avio_context_free(&muxer->pb);
    }
    avformat_free_context(muxer);
}

AdtsWriter::AdtsWriter(int fd, const AVCodecContext *encoder)
    : fd_(fd)
    , timeBaseNum_(encoder->time_base.num)
    , timeBaseDen_(encoder->time_base.den)
{
    AVFormatContext *muxer = nullptr;
    int result = avformat_alloc_output_context2(&muxer, nullptr, "adts", nullptr);
    if (result < 0)
        throw FfmpegError("cannot set up the ADTS writer", result);
    // The context is owned from here on, so every later throw frees it; pb is still null at this
    // point, which Release checks for.
    muxer_.reset(muxer);

    auto *buffer = static_cast<unsigned char *>(av_malloc(IoBufferSize));
    if (!buffer)
        throw std::bad_alloc();
    muxer_->pb = avio_alloc_context(buffer, IoBufferSize, 1, this, nullptr, &AdtsWriter::writeBytes, nullptr);
    if (!muxer_->pb) {
        // Nothing owns the buffer yet, so it is freed here by hand.
        av_free(buffer);
        throw std::bad_alloc();
    }
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVStream *stream = avformat_new_stream(muxer_.get(), nullptr);
    if (!stream)
        throw std::bad_alloc();
    if ((result = avcodec_parameters_from_context(stream->codecpar, encoder)) < 0)
        throw FfmpegError("cannot start the ADTS stream", result);
    // This is only a starting point: avformat_write_header may pick another time base, which is
    // why write() rescales from the copied encoder values to streams[0]->time_base.
    stream->time_base = encoder->time_base;
    result = avformat_write_header(muxer_.get(), nullptr);
    // This is checked before result so that the system's reason for a failed write wins over
    // FFmpeg's generic code.
    throwIfWriteFailed();
    if (result < 0)
        throw FfmpegError("cannot start the ADTS stream", result);
}

AdtsWriter::~AdtsWriter() = default;

void AdtsWriter::write(AVPacket *packet)
{
    packet->stream_index = 0;
    av_packet_rescale_ts(packet, AVRational{timeBaseNum_, timeBaseDen_}, muxer_->streams[0]->time_base);
    const int result = av_write_frame(muxer_.get(), packet);
    throwIfWriteFailed();
    if (result < 0)
        throw FfmpegError("cannot write the AAC stream", result);
}

void AdtsWriter::finish()
{
    const int result = av_write_trailer(muxer_.get());
    avio_flush(muxer_->pb);
    throwIfWriteFailed();
    // pb->error also catches a failure recorded during the flush that the trailer's result does
    // not show.
    if (result < 0 || muxer_->pb->error < 0)
        throw FfmpegError("cannot write the AAC stream", result < 0 ? result : muxer_->pb->error);
}

int AdtsWriter::writeBytes(void *opaque, uint8_t *data, int size)
{
    auto *self = static_cast<AdtsWriter *>(opaque);
    int left = size;
    while (left > 0) {
        // Partial writes are continued and EINTR is retried, while a return of 0 becomes EIO so
        // the loop cannot spin. Example: 65536 bytes with a first write of 40000 leave 25536 bytes
        // for the next call.
        const ssize_t written = ::write(self->fd_, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            self->writeErrno_ = written < 0 ? errno : EIO;
            return AVERROR(self->writeErrno_);
        }
        data += written;
        left -= static_cast<int>(written);
    }
    return size;
}

void AdtsWriter::throwIfWriteFailed() const
{
    if (writeErrno_ != 0)
        throw std::runtime_error(std::string("cannot write the output file: ") + std::strerror(writeErrno_));
}

} // namespace aacenc
