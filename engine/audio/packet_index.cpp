// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/packet_index.h"

#include "engine/audio/source_decoder.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace engine {

namespace {

// The MP3 decoder's bit reservoir reaches back at most 511 bytes, a few frames; its filter banks
// carry one granule over. Far more than enough, at a cost of 1 % of a segment's decoding.
constexpr int MpegSettlingPackets = 32;

// The kinds whose packets are runs of the file's bytes and decode alone or after a few others.
std::optional<int> SettlingPacketsFor(const SourceDecoder &decoder)
{
    // MPEG audio in the mp3 container needs a run of packets before a cut to settle the decoder;
    // PCM in wav is intra-only, so it needs none; any other pairing yields nothing and
    // IndexPackets gives up.
    const AVCodecID codec = decoder.stream()->codecpar->codec_id;
    const std::string container = decoder.containerName();
    if (container == "mp3" && (codec == AV_CODEC_ID_MP3 || codec == AV_CODEC_ID_MP2 || codec == AV_CODEC_ID_MP1))
        return MpegSettlingPackets;
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec);
    // The descriptor is null for an id FFmpeg does not describe, so it is tested before its props
    // and name are read.
    if (container == "wav" && descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY)
        && std::string_view(descriptor->name).starts_with("pcm_"))
        return 0;
    return std::nullopt;
}

// A time in the stream's time base as a count of samples, when it is one exactly.
std::optional<std::int64_t> ExactSamples(std::int64_t time, AVRational timeBase, int sampleRate)
{
    const AVRational perSample{1, sampleRate};
    // av_rescale_q rounds, so the result is checked by converting back: with time base 1/14112000
    // at 44100 Hz, 320 is exactly 1 sample, but 100 rounds to 0 and converts back to 0, not 100,
    // so it is refused.
    const std::int64_t samples = av_rescale_q(time, timeBase, perSample);
    if (av_rescale_q(samples, perSample, timeBase) != time)
        return std::nullopt;
    return samples;
}

// Whether the packet's only side data is the skip-samples the decoder acts on.
bool OnlySkipSideData(const AVPacket *packet)
{
    // all_of over an empty range is true, so a packet with no side data passes.
    return std::all_of(packet->side_data, packet->side_data + packet->side_data_elems,
                       [](const AVPacketSideData &data) { return data.type == AV_PKT_DATA_SKIP_SAMPLES; });
}

bool SameBytes(const platform::ReadOnlyFile &file, std::uint64_t offset, const AVPacket *packet,
               std::vector<std::uint8_t> &buffer)
{
    buffer.resize(static_cast<std::size_t>(packet->size));
    // A short read returns a count that differs from the packet size and fails before memcmp;
    // equal bytes show that the packet is a plain run of the file at that offset.
    return file.readAt(offset, buffer.data(), buffer.size()) == packet->size
        && std::memcmp(buffer.data(), packet->data, buffer.size()) == 0;
}

} // namespace

std::size_t PacketIndex::packetHolding(std::int64_t sample) const
{
    // upper_bound finds the first packet starting after `sample`, and the one before it holds the
    // sample: with starts 0, 1152 and 2304, sample 1200 gives index 1. A sample before the first
    // start, or an empty list, gives 0; one past the end gives the last packet.
    const auto after
        = std::upper_bound(packets.begin(), packets.end(), sample,
                           [](std::int64_t value, const IndexedPacket &packet) { return value < packet.start; });
    return after == packets.begin() ? 0 : static_cast<std::size_t>(after - packets.begin() - 1);
}

std::optional<PacketIndex> IndexPackets(SourceDecoder &decoder, const platform::ReadOnlyFile &file,
                                        const std::atomic<bool> *stop)
{
    const std::optional<int> settling = SettlingPacketsFor(decoder);
    const AVStream *stream = decoder.stream();
    const int sampleRate = stream->codecpar->sample_rate;
    // A non-positive rate would make the per-sample time base 1/0 in ExactSamples, so it ends the
    // indexing before any packet is read.
    if (!settling || sampleRate <= 0)
        return std::nullopt;
    PacketIndex index;
    index.settlingPackets = *settling;
    // The index keeps its own copy of the stream's codec parameters, so they do not depend on the
    // decoder's lifetime.
    index.parameters.reset(avcodec_parameters_alloc());
    const PacketHandle packet(av_packet_alloc());
    if (!index.parameters || !packet)
        throw std::bad_alloc();
    if (avcodec_parameters_copy(index.parameters.get(), stream->codecpar) < 0)
        throw std::bad_alloc();

    std::vector<std::uint8_t> buffer;
    while (decoder.readPacket(packet.get())) {
        const std::optional<std::int64_t> start = ExactSamples(packet->pts, stream->time_base, sampleRate);
        const std::optional<std::int64_t> samples = ExactSamples(packet->duration, stream->time_base, sampleRate);
        const std::optional<std::uint64_t> offset = decoder.fileOffsetOf(packet->pos, packet->size);
        // The first packet must start at sample 0 and each later one where the previous ended
        // (start 1152 with 1152 samples requires 2304 next); any gap or overlap refuses the file.
        const bool follows
            = index.packets.empty() ? start == 0 : start == index.packets.back().start + index.packets.back().samples;
        // The && chain runs the cheap tests first, so SameBytes reads the file only for packets
        // that already passed; a single failing packet drops the whole index.
        const bool plain = packet->pts != AV_NOPTS_VALUE && start && samples && *samples > 0 && follows && offset
            && OnlySkipSideData(packet.get()) && SameBytes(file, *offset, packet.get(), buffer);
        if (!plain) {
            av_packet_unref(packet.get());
            return std::nullopt;
        }
        std::size_t sideSize = 0;
        if (const std::uint8_t *side = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &sideSize)) {
            // Only the first packet carrying skip-samples data sets startSkip, from its first four
            // bytes read little-endian: the samples to drop at the start.
            if (index.skipSideData.empty() && sideSize >= 4)
                index.startSkip = AV_RL32(side);
            // The key is the packet's position in the list, which is packets.size() before the
            // push below, so the data can be reattached to the same packet.
            index.skipSideData.emplace(index.packets.size(), std::vector<std::uint8_t>(side, side + sideSize));
        }
        // Size and sample count are narrowed to 32 bits; the sample count is already known to be
        // positive.
        index.packets.push_back(IndexedPacket{*offset, static_cast<std::uint32_t>(packet->size),
                                              static_cast<std::uint32_t>(*samples), *start});
        av_packet_unref(packet.get());
        // The stop flag is checked once per packet, so a stop ends the scan within one packet and
        // throws rather than returning a partial index.
        if (stop && stop->load(std::memory_order_relaxed))
            throw SourceDecoder::Stopped{};
    }
    if (index.packets.empty())
        return std::nullopt;
    return index;
}

} // namespace engine
