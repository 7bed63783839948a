// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/conversion.h"

#include "engine/aac_encoder.h"
#include "engine/aac_file_output.h"
#include "engine/mpeg_frame_scan.h"
#include "engine/sample_queue.h"
#include "engine/source_decoder.h"
#include "engine/source_tags.h"

#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

namespace {

constexpr std::int64_t ToleranceFrames = 2;
// The highest rate audio is recorded at (768 kHz); a header claiming more is damaged, and
// resampling from it would take minutes and gigabytes within a single call.
constexpr int MaxSourceSampleRate = 768000;

struct Stopped
{ };

void ThrowIfStopped(const ConversionRequest &request)
{
    if (request.stop && request.stop->load(std::memory_order_relaxed))
        throw Stopped{};
}

// The output's layout: the source's, or the usual one for its channel count when it names no speakers.
AVChannelLayout OutputLayout(const AVCodecContext *decoder)
{
    AVChannelLayout layout{};
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &decoder->ch_layout);
    return layout;
}

// Seconds of sound the source holds, counted without its decoder; nothing when unknown.
std::optional<double> SourceSeconds(const ConversionRequest &request, const SourceDecoder &decoder, bool &truncated)
{
    if (decoder.containerName() == "mp3") {
        const MpegFrameScan scan = ScanMpegFrames(request.source);
        truncated = scan.truncated;
        return scan.seconds;
    }
    if (const std::int64_t samples = decoder.declaredSamples(); samples > 0)
        return static_cast<double>(samples) / decoder.codec()->sample_rate;
    return std::nullopt;
}

void CheckNotTheSource(const ConversionRequest &request)
{
    std::error_code error;
    if (std::filesystem::equivalent(request.source, request.destination, error))
        throw std::runtime_error("the result '" + request.destination.string() + "' would replace the source");
}

ConversionResult ConvertOrThrow(const ConversionRequest &request)
{
    CheckNotTheSource(request);
    SourceDecoder decoder(request.source);
    const AVCodecContext *input = decoder.codec();
    if (input->sample_rate <= 0 || input->ch_layout.nb_channels <= 0)
        throw std::runtime_error("its audio stream has no sample rate or no channels");
    if (input->sample_rate > MaxSourceSampleRate)
        throw std::runtime_error("its audio stream claims a sample rate of " + std::to_string(input->sample_rate)
                                 + " Hz");
    if (request.acceptSource) {
        const std::string refusal = request.acceptSource(
            SourceAudio{decoder.containerName(), input->codec->name, input->sample_rate, input->ch_layout.nb_channels});
        if (!refusal.empty())
            throw std::runtime_error(refusal);
    }
    bool truncated = false;
    const std::optional<double> sourceSeconds = SourceSeconds(request, decoder, truncated);
    if (truncated)
        throw std::runtime_error("the file is truncated: its last MPEG audio frame is cut short");

    const int rate = NearestAacSampleRate(input->sample_rate);
    AVChannelLayout layout = OutputLayout(input);
    const long bitRate = request.bitRate > 0 ? request.bitRate : DefaultBitRate(layout.nb_channels);
    std::optional<AacEncoder> encoder;
    try {
        encoder.emplace(rate, layout, bitRate);
    } catch (...) {
        av_channel_layout_uninit(&layout);
        throw;
    }
    av_channel_layout_uninit(&layout);
    const AVCodecContext *output = encoder->context();
    SampleQueue queue(rate, output->ch_layout, encoder->frameSize());
    std::optional<SourceTags> tags;
    if (request.tags)
        tags = ReadSourceTags(request.source, decoder.container(), decoder.stream());
    AacFileOutput file(request.destination, output, request.format, tags ? &*tags : nullptr);

    std::int64_t samples = 0;
    const AacEncoder::PacketSink write = [&file](AVPacket *packet) { file.write(packet); };
    const auto encodeQueued = [&] {
        while (AVFrame *frame = queue.pop()) {
            samples += frame->nb_samples;
            encoder->encode(frame, write);
        }
    };
    const auto queueDecoded = [&](const AVFrame *frame) { queue.push(frame); };
    while (decoder.decodeNext(queueDecoded)) {
        ThrowIfStopped(request);
        encodeQueued();
    }
    queue.drain();
    encodeQueued();
    if (samples == 0)
        throw std::runtime_error("holds no audio samples");
    encoder->finish(write);
    ThrowIfStopped(request);

    if (sourceSeconds) {
        const double expectedFrames = *sourceSeconds * rate / encoder->frameSize();
        if (static_cast<double>(file.packets()) < std::floor(expectedFrames) - ToleranceFrames)
            throw std::runtime_error(PartialResultReason);
    }
    file.commit();

    ConversionResult result;
    result.status = ConversionResult::Status::Converted;
    result.audioSeconds = static_cast<double>(samples) / rate;
    result.packets = file.packets();
    result.sampleRate = rate;
    result.channels = output->ch_layout.nb_channels;
    if (tags)
        result.warning = tags->warning;
    return result;
}

} // namespace

ConversionResult Convert(const ConversionRequest &request)
{
    ConversionResult result;
    try {
        return ConvertOrThrow(request);
    } catch (const Stopped &) {
        result.status = ConversionResult::Status::Stopped;
        result.reason = "stopped";
    } catch (const std::bad_alloc &) {
        result.reason = "out of memory";
    } catch (const std::exception &error) {
        result.reason = error.what();
    }
    return result;
}

} // namespace engine
