// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_snr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace {

// NaN marks what was not measured: a silent window, a percentile of no values, a seam measure no
// window reached; test it with std::isnan, since NaN never compares equal.
constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

// Deleters for std::unique_ptr: each FFmpeg free function takes the address of a pointer, here
// that of its own copy of the argument.
struct CloseInput
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct FreeCodec
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FreePacket
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FreeFrame
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct FreeResampler
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The buffer starts zeroed and av_strerror is bounded by its size, so the string built from it
    // ends inside it.
    av_strerror(code, text, sizeof text);
    return text;
}

// Turns decoded frames of whatever sample format the decoder gives into planar float, appended
// to the channels of `audio`. The converter is made for the first frame; a stream whose rate or
// channels change on the way is refused, as no window could compare it.
class FloatCollector
{
public:
    explicit FloatCollector(DecodedAudio &audio)
        : audio_(audio)
    { }

    std::string Add(const AVFrame *frame)
    {
        // The converter is set up from the first frame only: input and output share its layout and
        // rate, so only the sample format changes, to planar float.
        if (!converter_) {
            // FFmpeg 5.1 takes the layouts by pointer to non-const: hand it a copy.
            AVChannelLayout layout{};
            if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
                return "cannot read the decoded channel layout";
            SwrContext *made = nullptr;
            const int result
                = swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate, &layout,
                                      static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            // Handed to the unique_ptr before the result is checked, so a context that was made
            // but failed to initialise is still freed with the collector.
            converter_.reset(made);
            if (result < 0 || swr_init(converter_.get()) < 0)
                return "cannot convert the decoded samples to float";
            // Rate, channel count and format of the first frame are kept; each later frame must
            // match all three or Add refuses it.
            audio_.sampleRate = frame->sample_rate;
            audio_.channels.resize(static_cast<std::size_t>(frame->ch_layout.nb_channels));
            format_ = frame->format;
        } else if (frame->sample_rate != audio_.sampleRate
                   || frame->ch_layout.nb_channels != static_cast<int>(audio_.channels.size())
                   || frame->format != format_) {
            return "the stream changes its sample rate, channels or sample format";
        }
        // extended_data holds one pointer per plane, or a single one for packed audio; swr_convert
        // takes them as const.
        return Convert(const_cast<const std::uint8_t **>(frame->extended_data), frame->nb_samples);
    }

    // Whatever the converter still holds (nothing, at one rate; asked all the same).
    std::string Finish() { return converter_ ? Convert(nullptr, 0) : std::string(); }

private:
    std::string Convert(const std::uint8_t **input, int inputSamples)
    {
        // An upper bound on what this call can give, counting samples the converter still buffers;
        // with a null input it sizes the flush.
        const int room = swr_get_out_samples(converter_.get(), inputSamples);
        if (room < 0)
            return "cannot convert the decoded samples to float";
        std::vector<std::uint8_t *> planes;
        // Each channel grows by `room` first so swr_convert writes straight into its tail; each
        // plane pointer is taken after its channel's resize, so no reallocation moves it.
        const std::size_t start = audio_.frames();
        for (std::vector<float> &channel : audio_.channels) {
            channel.resize(start + static_cast<std::size_t>(room));
            planes.push_back(reinterpret_cast<std::uint8_t *>(channel.data() + start));
        }
        const int converted = swr_convert(converter_.get(), planes.data(), room, input, inputSamples);
        if (converted < 0)
            return "cannot convert the decoded samples to float: " + ErrorText(converted);
        // Cut back to what was really converted, so every channel keeps the same length and no
        // unwritten tail stays.
        for (std::vector<float> &channel : audio_.channels)
            channel.resize(start + static_cast<std::size_t>(converted));
        return {};
    }

    DecodedAudio &audio_;
    std::unique_ptr<SwrContext, FreeResampler> converter_;
    int format_ = -1;
};

// A failed result has no channels and rate 0; its error names the file, as "path: why".
DecodedAudio Failed(const std::string &path, const std::string &why)
{
    DecodedAudio audio;
    audio.error = path + ": " + why;
    return audio;
}

} // namespace

DecodedAudio DecodeAudio(const std::string &path, std::int64_t dropLeadingSamples)
{
    AVFormatContext *opened = nullptr;
    int result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    if (result < 0)
        return Failed(path, ErrorText(result));
    // Owned only from here: avformat_open_input frees the context itself when it fails.
    const std::unique_ptr<AVFormatContext, CloseInput> input(opened);
    result = avformat_find_stream_info(input.get(), nullptr);
    if (result < 0)
        return Failed(path, ErrorText(result));

    int streamIndex = -1;
    // Keeps the first audio stream and has the demuxer discard the others; the stream_index test
    // in the read loop still skips any packet of another stream.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *stream = input->streams[i];
        if (streamIndex < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            streamIndex = static_cast<int>(i);
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (streamIndex < 0)
        return Failed(path, "no audio stream");
    const AVStream *stream = input->streams[streamIndex];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return Failed(path, "no decoder for its audio");
    const std::unique_ptr<AVCodecContext, FreeCodec> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return Failed(path, "out of memory");
    result = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (result < 0)
        return Failed(path, ErrorText(result));
    // The packets' skip-samples (an edit list's start, an MP3's encoder delay) are applied by the
    // decoder itself, as AV_CODEC_FLAG2_SKIP_MANUAL stays off.
    decoder->pkt_timebase = stream->time_base;
    result = avcodec_open2(decoder.get(), codec, nullptr);
    if (result < 0)
        return Failed(path, ErrorText(result));

    DecodedAudio audio;
    // The collector appends into `audio`, which must outlive it; the channels get their count at
    // the first decoded frame.
    FloatCollector collector(audio);
    const std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FreeFrame> frame(av_frame_alloc());
    if (!packet || !frame)
        return Failed(path, "out of memory");

    // Takes every frame the decoder has ready; false after an error, left in `why`.
    std::string why;
    // EAGAIN (needs more input) and EOF (fully flushed) both mean nothing more is ready now, so
    // draining stops without an error.
    const auto drain = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0) {
                why = "decoding: " + ErrorText(received);
                return false;
            }
            why = collector.Add(frame.get());
            // Releases the frame's buffers so the same AVFrame can take the next one.
            av_frame_unref(frame.get());
            if (!why.empty())
                return false;
        }
    };
    for (;;) {
        result = av_read_frame(input.get(), packet.get());
        if (result == AVERROR_EOF)
            break;
        if (result < 0)
            return Failed(path, "reading: " + ErrorText(result));
        if (packet->stream_index == streamIndex) {
            result = avcodec_send_packet(decoder.get(), packet.get());
            // A damaged packet is skipped, as FFmpeg's command line does; the windows show it.
            if (result < 0 && result != AVERROR_INVALIDDATA) {
                av_packet_unref(packet.get());
                return Failed(path, "decoding: " + ErrorText(result));
            }
        }
        av_packet_unref(packet.get());
        // Draining after every packet, skipped ones too, keeps avcodec_send_packet from answering
        // EAGAIN for a full output queue, which the check above would take for an error.
        if (!drain())
            return Failed(path, why);
    }
    // A null packet puts the decoder into draining, so the last drain takes every frame it still
    // holds until AVERROR_EOF.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!drain())
        return Failed(path, why);
    why = collector.Finish();
    if (!why.empty())
        return Failed(path, why);
    // No channels means no frame was ever decoded, since only the first frame sizes them.
    if (audio.channels.empty())
        return Failed(path, "no audio decoded");

    // A negative drop counts as 0 and a drop past the end empties each channel: dropping 1024 from
    // 44100 samples leaves 43076 per channel.
    const std::size_t drop = static_cast<std::size_t>(std::max<std::int64_t>(dropLeadingSamples, 0));
    for (std::vector<float> &channel : audio.channels)
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(std::min(drop, channel.size())));
    return audio;
}

// Rate and error are copied; `from` past a channel's end gives an empty channel, and 10 samples
// taken from sample 4 keep samples 4 to 9.
DecodedAudio AudioFrom(const DecodedAudio &audio, std::size_t from)
{
    DecodedAudio later;
    later.sampleRate = audio.sampleRate;
    later.error = audio.error;
    for (const std::vector<float> &channel : audio.channels)
        later.channels.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(std::min(from, channel.size())),
                                    channel.end());
    return later;
}

std::vector<double> WindowSnrDb(const DecodedAudio &reference, const DecodedAudio &test, int windowSamples)
{
    if (windowSamples <= 0)
        throw std::invalid_argument("the window must hold at least one sample");
    if (reference.channels.size() != test.channels.size())
        throw std::invalid_argument("the reference and the test differ in channels");
    if (reference.sampleRate != test.sampleRate)
        throw std::invalid_argument("the reference and the test differ in sample rate");

    const std::size_t window = static_cast<std::size_t>(windowSamples);
    // Only whole windows of the shorter audio count: 10000 and 9500 samples in windows of 1024
    // give 9 windows, and the last 284 samples are not measured.
    const std::size_t length = std::min(reference.frames(), test.frames());
    // The silent threshold is per sample, so it scales with the samples summed: a 1024-sample
    // stereo window is silent below 2.048e-7.
    const double silent = SilentWindowEnergy * static_cast<double>(window * reference.channels.size());
    std::vector<double> snr;
    snr.reserve(length / window);
    for (std::size_t start = 0; start + window <= length; start += window) {
        double signal = 0;
        double noise = 0;
        for (std::size_t c = 0; c < reference.channels.size(); ++c) {
            const float *ref = reference.channels[c].data() + start;
            const float *out = test.channels[c].data() + start;
            for (std::size_t i = 0; i < window; ++i) {
                const double error = static_cast<double>(ref[i]) - static_cast<double>(out[i]);
                signal += static_cast<double>(ref[i]) * static_cast<double>(ref[i]);
                noise += error * error;
            }
        }
        // Signal 1 against noise 0.001 gives 30 dB; zero noise or a ratio above the cap gives
        // MaxWindowSnrDb, so an exact window never yields infinity.
        if (signal < silent)
            snr.push_back(NotMeasured);
        else if (noise <= 0 || 10.0 * std::log10(signal / noise) > MaxWindowSnrDb)
            snr.push_back(MaxWindowSnrDb);
        else
            snr.push_back(10.0 * std::log10(signal / noise));
    }
    return snr;
}

namespace {

// NaN windows are left out before sorting, so percentiles see only measured values.
std::vector<double> SortedMeasured(const std::vector<double> &values)
{
    std::vector<double> measured;
    measured.reserve(values.size());
    for (const double value : values) {
        if (!std::isnan(value))
            measured.push_back(value);
    }
    std::sort(measured.begin(), measured.end());
    return measured;
}

} // namespace

double PercentileDb(const std::vector<double> &values, double percent)
{
    const std::vector<double> sorted = SortedMeasured(values);
    if (sorted.empty())
        return NotMeasured;
    // Linear interpolation over sorted positions 0 to n-1: with 5 values, 50 lands exactly on
    // index 2, and 10 on 0.4, 40 % of the way from the first value to the second.
    const double position = std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(position));
    // At 100 percent `below` is already the last index, so `above` is held there instead of
    // running past the end.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return sorted[below] + fraction * (sorted[above] - sorted[below]);
}

double MedianDb(const std::vector<double> &values)
{
    return PercentileDb(values, 50.0);
}

std::vector<double> DifferenceDb(const std::vector<double> &test, const std::vector<double> &whole)
{
    std::vector<double> difference(std::min(test.size(), whole.size()));
    for (std::size_t i = 0; i < difference.size(); ++i)
        difference[i] = test[i] - whole[i]; // NaN on either side stays NaN
    return difference;
}

SeamSummary SummarizeSeams(const std::vector<double> &difference, int windowSamples, int sampleRate,
                           const std::vector<std::int64_t> &seams)
{
    if (windowSamples <= 0 || sampleRate <= 0)
        throw std::invalid_argument("the window and the sample rate must be positive");
    SeamSummary summary;
    const std::int64_t window = windowSamples;
    const auto count = static_cast<std::int64_t>(difference.size());
    double seamSum = 0;
    for (const std::int64_t seam : seams) {
        // The window holding the seam: seam 44100 with windows of 1024 lies in window 43, which
        // starts at 44032.
        const std::int64_t held = seam / window;
        // Negative seams and seams past the last window add nothing, not even through the windows
        // after them.
        if (seam < 0 || held >= count)
            continue;
        const double own = difference[static_cast<std::size_t>(held)];
        // A seam whose own window is NaN is not counted in `seams` or the mean, but the windows
        // after it are still looked at.
        if (!std::isnan(own)) {
            ++summary.seams;
            seamSum += own;
            // Only a strictly lower value replaces the worst, so of two seams with the same value
            // the one listed first is kept.
            if (std::isnan(summary.worstSeamWindowDb) || own < summary.worstSeamWindowDb) {
                summary.worstSeamWindowDb = own;
                summary.worstSeamSample = seam;
            }
        }
        // Windows starting before seam + sampleRate: for seam 44100, windows of 1024 and rate
        // 44100, windows 44 to 86, as 86 * 1024 = 88064 is below 88200.
        for (std::int64_t i = held + 1; i < count && i * window < seam + sampleRate; ++i) {
            const double after = difference[static_cast<std::size_t>(i)];
            if (std::isnan(after))
                continue;
            if (std::isnan(summary.worstAfterSeamDb) || after < summary.worstAfterSeamDb) {
                summary.worstAfterSeamDb = after;
                summary.worstAfterSeamSample = seam;
            }
        }
    }
    // The mean covers only counted seams and stays NaN when none was counted.
    if (summary.seams > 0)
        summary.meanSeamWindowDb = seamSum / summary.seams;
    return summary;
}
