// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/conversion.h"

#include "engine/audio/aac_encoder.h"
#include "engine/audio/aac_file_output.h"
#include "engine/audio/bit_rate.h"
#include "engine/bitstream/aac_length_fit.h"
#include "engine/results/existing_result.h"
#include "engine/tags/folder_cover.h"
#include "engine/bitstream/mpeg_frame_scan.h"
#include "engine/audio/packet_index.h"
#include "engine/audio/sample_queue.h"
#include "engine/audio/segment_reader.h"
#include "engine/audio/segmented_encoding.h"
#include "engine/audio/source_decoder.h"
#include "engine/audio/source_length.h"
#include "platform/read_only_file.h"
#include "engine/tags/source_tags.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

namespace {

using Stopped = SourceDecoder::Stopped;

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

// Opens the source, naming why it cannot be read.
std::shared_ptr<platform::ReadOnlyFile> OpenSource(const std::filesystem::path &source)
{
    try {
        return std::make_shared<platform::ReadOnlyFile>(source);
    } catch (const std::system_error &error) {
        const auto unreadable = [&error](const std::string &reason) {
            return ConversionFailure(FailureKind::SourceUnreadable, reason, error.code());
        };
        if (error.code() == std::errc::is_a_directory)
            throw unreadable("is a folder, not an audio file");
        if (error.code() == std::errc::no_such_device)
            throw unreadable("not a regular file");
        if (error.code() == std::errc::no_such_file_or_directory)
            throw unreadable("the file does not exist");
        throw unreadable("cannot open the file: " + error.code().message());
    }
}

// FFmpeg finds no audio in a free-format MP3; the frame scan of its start tells why. Only the
// start: a large file that is no audio at all must not be read through for a reason.
constexpr std::uint64_t FreeFormatScanBytes = 1 << 20;

SourceDecoder OpenDecoder(const platform::ReadOnlyFile &file, const ConversionRequest &request)
{
    try {
        return SourceDecoder(file, request.source, request.stop);
    } catch (const std::runtime_error &) {
        const MpegFrameScan scan = ScanMpegFrames(
            std::min(file.size(), FreeFormatScanBytes),
            [&](std::uint64_t offset, void *data, std::size_t count) { return file.readAt(offset, data, count); });
        if (scan.freeFormat)
            throw ConversionFailure(FailureKind::SourceUnsupported, FreeFormatReason);
        throw;
    }
}

void CheckNotTheSource(const ConversionRequest &request, const platform::FileSnapshot &source)
{
    const std::optional<platform::FileSnapshot> destination = platform::EntrySnapshotOf(request.destination);
    if (destination && destination->sameFile(source))
        throw WouldReplaceSource(request.destination);
}

// What the segments of a long source share, when it is to be encoded in segments: long enough,
// at a rate the encoder takes as it is, with packets that decode apart.
std::shared_ptr<const SegmentedSource> SegmentedSourceOf(const std::shared_ptr<platform::ReadOnlyFile> &file,
                                                         const ConversionRequest &request,
                                                         const std::shared_ptr<AacEncoder> &encoder,
                                                         double sourceSeconds, int sourceRate, bool measureLoudness)
{
    const AVCodecContext *output = encoder->context();
    const auto frames
        = static_cast<std::int64_t>(std::ceil(sourceSeconds * output->sample_rate / encoder->frameSize()));
    const SegmentPlan plan = request.segmentPlan.value_or(PlanSegments(frames));
    if (!plan.segmented() || sourceRate != output->sample_rate)
        return nullptr;
    SourceDecoder indexed(*file, request.source, request.stop);
    std::optional<PacketIndex> index = IndexPackets(indexed, *file, request.stop);
    if (!index)
        return nullptr;
    auto source = std::make_shared<SegmentedSource>();
    source->file = file;
    source->index = std::make_shared<const PacketIndex>(std::move(*index));
    source->model = encoder;
    source->plan = plan;
    source->measureLoudness = measureLoudness;
    return source;
}

// Decodes and encodes the source in one stream, as `ffmpeg -c:a aac` does; the samples encoded.
std::int64_t EncodeWhole(SourceDecoder &decoder, AacEncoder &encoder, LoudnessMeter *loudness,
                         const AacEncoder::PacketSink &write, const ConversionRequest &request)
{
    const AVCodecContext *output = encoder.context();
    SampleQueue queue(output->sample_rate, output->ch_layout, encoder.frameSize());
    std::int64_t samples = 0;
    const auto encodeQueued = [&] {
        while (AVFrame *frame = queue.pop()) {
            samples += frame->nb_samples;
            if (loudness)
                loudness->add(frame);
            encoder.encode(frame, write);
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
        throw ConversionFailure(FailureKind::SourceDamaged, "holds no audio samples");
    encoder.finish(write);
    return samples;
}

// Refuses a source whose audio stream states no usable rate or channels, or that the caller's limits refuse.
void CheckSourceAudio(const SourceDecoder &decoder, const ConversionRequest &request)
{
    const AVCodecContext *input = decoder.codec();
    if (input->sample_rate <= 0 || input->ch_layout.nb_channels <= 0)
        throw ConversionFailure(FailureKind::SourceDamaged, "its audio stream has no sample rate or no channels");
    if (input->sample_rate > MaxSourceSampleRate)
        throw ConversionFailure(FailureKind::SourceDamaged,
                                "its audio stream claims a sample rate of " + std::to_string(input->sample_rate)
                                    + " Hz");
    if (request.acceptSource) {
        const std::string refusal = request.acceptSource(
            SourceAudio{decoder.containerName(), input->codec->name, input->sample_rate, input->ch_layout.nb_channels});
        if (!refusal.empty())
            throw ConversionFailure(FailureKind::SourceUnsupported, refusal);
    }
}

// The encoder of the source's channels at `rate`, at the bit rate asked for (0: the usual one for
// the channels). A rate beyond the encoder's most is lowered to it and said in `warning`.
std::shared_ptr<AacEncoder> OpenEncoder(const AVCodecContext *input, int rate, long requestedBitRate,
                                        std::string &warning)
{
    AVChannelLayout layout = OutputLayout(input);
    long bitRate = requestedBitRate > 0 ? requestedBitRate : DefaultBitRate(layout.nb_channels);
    // The encoder would take more as its most; said, so a rate asked for never goes quietly unmet.
    if (const long most = MaxEncoderBitRate(layout.nb_channels, rate); bitRate > most) {
        warning += std::string(warning.empty() ? "" : "; ") + "the encoder gives at most " + std::to_string(most / 1000)
            + " kbit/s for " + std::to_string(layout.nb_channels) + " channel(s) at " + std::to_string(rate)
            + " Hz; encoded at that";
        bitRate = most;
    }
    std::shared_ptr<AacEncoder> encoder;
    try {
        encoder = std::make_shared<AacEncoder>(rate, layout, bitRate);
    } catch (...) {
        av_channel_layout_uninit(&layout);
        throw;
    }
    av_channel_layout_uninit(&layout);
    return encoder;
}

// The source's tags as the result carries them, and the folder art they were read with.
struct CarriedTags
{
    std::optional<SourceTags> tags;
    std::optional<std::string> folderArt;
};

CarriedTags ReadCarriedTags(const platform::ReadOnlyFile &file, const SourceDecoder &decoder,
                            const ConversionRequest &request)
{
    CarriedTags carried;
    if (!request.tags)
        return carried;
    // The folder art (an .m4a's only), noted as it is before it is read: a picture changed while
    // the result is made shows as a change to the next --update.
    std::optional<std::filesystem::path> folderCover;
    if (request.format == OutputFormat::Mp4) {
        folderCover = FindFolderCover(request.source.parent_path());
        carried.folderArt = FolderArtText(folderCover ? platform::SnapshotOf(*folderCover) : std::nullopt);
    }
    std::optional<SourceTags> &tags = carried.tags;
    tags = ReadSourceTags(file, request.source, decoder.container(), decoder.stream(), folderCover);
    // A raw AAC file's ID3 tag holds text only: its own picture is left out, and said so.
    if (tags->cover && request.format == OutputFormat::Adts) {
        tags->warning += std::string(tags->warning.empty() ? "" : "; ")
            + "its cover picture was left out: a raw AAC file holds none (--format m4a carries it)";
        tags->cover.reset();
    }
    if (request.measureLoudness)
        std::erase_if(tags->fields, [](const TagField &field) { return field.key.starts_with("replaygain_"); });
    return carried;
}

// Encodes the source into `result`: in segments when it is long enough for them, else whole; whole
// from a fresh result when its packets do not decode apart. The samples encoded.
std::int64_t EncodeSource(const std::shared_ptr<platform::ReadOnlyFile> &file, SourceDecoder &decoder,
                          const std::shared_ptr<AacEncoder> &encoder, LoudnessMeter *loudness,
                          std::optional<AacFileOutput> &result, const SourceTags *tags, double sourceSeconds,
                          const ConversionRequest &request)
{
    const AVCodecContext *output = encoder->context();
    const AacEncoder::PacketSink write = [&result](AVPacket *packet) { result->write(packet); };
    if (const std::shared_ptr<const SegmentedSource> segmented
        = SegmentedSourceOf(file, request, encoder, sourceSeconds, decoder.codec()->sample_rate, loudness != nullptr)) {
        try {
            SegmentsEncoded segments
                = EncodeInSegments(segmented, request.processors, request.stop, request.helperProcessorNs, write);
            for (std::unique_ptr<LoudnessMeter> &part : segments.loudness)
                loudness->adopt(std::move(part));
            return segments.samples;
        } catch (const SegmentReader::Misaligned &) {
            // Its packets do not decode apart as they do in a row: encoded whole, from a fresh start.
            result.reset();
            result.emplace(request.destination, output, request.format, tags);
        }
    }
    return EncodeWhole(decoder, *encoder, loudness, write, request);
}

// Fails when the source was written to, replaced or removed meanwhile (the result could hold parts
// of two files), or when the result is short of it. Asked in that order, as a source cut short
// meanwhile also leaves the result short.
void CheckResultWhole(const platform::ReadOnlyFile &file, const ConversionRequest &request, const AacFileOutput &result,
                      double sourceSeconds, int rate)
{
    if (file.now() != file.opened() || platform::SnapshotOf(request.source) != file.opened())
        throw ConversionFailure(FailureKind::SourceChanged, SourceChangedReason);
    if (FitOfAacFrames(result.packets(), AacFramesIn(sourceSeconds, rate)) == AacLengthFit::Short)
        throw ConversionFailure(FailureKind::SourceDamaged, PartialResultReason);
}

// Finishes the result and names it under the request's publishing rules; false when another file
// took the name.
bool PublishWhole(AacFileOutput &result, const platform::ReadOnlyFile &file, const ConversionRequest &request,
                  const std::optional<std::string> &folderArt)
{
    // The slow part of naming it first: a stop raised while the disk stalled is seen before the name is taken.
    result.finish();
    ThrowIfStopped(request);
    return PublishResult(request.destination, file.opened(), request.publishing,
                         [&](platform::StagedFile::Publish publish) {
                             // Raised while another job held the naming and stalled.
                             ThrowIfStopped(request);
                             if (!result.commit(publish))
                                 return false;
                             // Before the run notes the result's identity: the note moves its change time.
                             NoteWholeResult(request.destination, file.opened(), folderArt);
                             return true;
                         });
}

ConversionResult NameTakenResult()
{
    ConversionResult result;
    result.status = ConversionResult::Status::NameTaken;
    result.kind = FailureKind::NameTaken;
    result.reason = NameTakenReason;
    return result;
}

ConversionResult ConvertOrThrow(const ConversionRequest &request)
{
    // Shared with the threads that encode segments of a long source.
    const std::shared_ptr<platform::ReadOnlyFile> file = OpenSource(request.source);
    CheckNotTheSource(request, file->opened());
    SourceDecoder decoder = OpenDecoder(*file, request);
    CheckSourceAudio(decoder, request);
    std::string warning;
    const double sourceSeconds = CountSourceSeconds(*file, decoder, request.stop, warning);
    if (request.sourceMeasured)
        request.sourceMeasured(sourceSeconds);

    const int rate = NearestAacSampleRate(decoder.codec()->sample_rate);
    const std::shared_ptr<AacEncoder> encoder = OpenEncoder(decoder.codec(), rate, request.bitRate, warning);
    const AVCodecContext *output = encoder->context();
    const CarriedTags carried = ReadCarriedTags(*file, decoder, request);
    const SourceTags *tags = carried.tags ? &*carried.tags : nullptr;
    std::shared_ptr<LoudnessMeter> loudness;
    if (request.measureLoudness)
        loudness = std::make_shared<LoudnessMeter>(rate, output->ch_layout);
    std::optional<AacFileOutput> result;
    result.emplace(request.destination, output, request.format, tags);
    const std::int64_t samples
        = EncodeSource(file, decoder, encoder, loudness.get(), result, tags, sourceSeconds, request);
    ThrowIfStopped(request);
    CheckResultWhole(*file, request, *result, sourceSeconds, rate);
    if (!PublishWhole(*result, *file, request, carried.folderArt))
        return NameTakenResult();

    ConversionResult converted;
    converted.status = ConversionResult::Status::Converted;
    converted.kind = FailureKind::None;
    converted.audioSeconds = static_cast<double>(samples) / rate;
    converted.packets = result->packets();
    converted.sampleRate = rate;
    converted.channels = output->ch_layout.nb_channels;
    converted.warning = warning;
    converted.loudness = std::move(loudness);
    if (tags && !tags->warning.empty())
        converted.warning += (converted.warning.empty() ? "" : "; ") + tags->warning;
    return converted;
}

} // namespace

ConversionResult Convert(const ConversionRequest &request)
{
    ConversionResult result;
    try {
        return ConvertOrThrow(request);
    } catch (const Stopped &) {
        result.status = ConversionResult::Status::Stopped;
        result.kind = FailureKind::Stopped;
        result.reason = "stopped";
    } catch (const ConversionFailure &failure) {
        result.kind = failure.kind();
        result.error = failure.code();
        result.reason = failure.what();
    } catch (const std::bad_alloc &) {
        result.kind = FailureKind::OutOfMemory;
        result.reason = "out of memory";
    } catch (const std::exception &error) {
        result.reason = error.what();
    }
    return result;
}

} // namespace engine
