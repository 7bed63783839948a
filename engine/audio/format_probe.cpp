// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/format_probe.h"

#include "engine/bitstream/id3v2_tag_length.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

namespace engine {
namespace {

// FFmpeg's own largest probe window.
constexpr std::size_t ProbeWindow = 1 << 20;

/** Up to the probe window of bytes after the ID3v2 tags at the start, with FFmpeg's padding after them. */
std::vector<unsigned char> BytesAfterTags(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::uint64_t offset = 0;
    unsigned char header[Id3v2HeaderSize];
    while (in.seekg(static_cast<std::streamoff>(offset)) && in.read(reinterpret_cast<char *>(header), sizeof header)) {
        const std::uint64_t tag = Id3v2TagLength(header);
        if (tag == 0)
            break;
        offset += tag;
    }
    in.clear();
    std::vector<unsigned char> bytes(ProbeWindow + AVPROBE_PADDING_SIZE, 0);
    if (in.seekg(static_cast<std::streamoff>(offset)))
        in.read(reinterpret_cast<char *>(bytes.data()), ProbeWindow);
    bytes.resize(static_cast<std::size_t>(in.gcount()) + AVPROBE_PADDING_SIZE);
    return bytes;
}

/** The layer of the first frame FFmpeg's MP3 demuxer reads from the file; 0 when it reads none. */
int FirstFrameLayer(const std::filesystem::path &file)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, file.c_str(), av_find_input_format("mp3"), nullptr) != 0)
        return 0;
    int layer = 0;
    AVPacket *packet = av_packet_alloc();
    // The demuxer hands out whole frames, each starting with its header; a cover in the ID3
    // tag comes first, as a picture stream's packet.
    while (packet && layer == 0 && av_read_frame(context, packet) == 0) {
        const AVStream *stream = context->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->size >= 4) {
            const int layerBits = (packet->data[1] >> 1) & 3;
            layer = layerBits == 0 ? -1 : 4 - layerBits;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return std::max(layer, 0);
}

} // namespace

FormatProbe ProbeFormat(const std::filesystem::path &file)
{
    std::vector<unsigned char> bytes = BytesAfterTags(file);
    AVProbeData data{};
    data.filename = "";
    data.buf = bytes.data();
    data.buf_size = static_cast<int>(bytes.size() - AVPROBE_PADDING_SIZE);
    int score = 0;
    const AVInputFormat *format = av_probe_input_format3(&data, 1, &score);
    FormatProbe probe;
    if (!format)
        return probe;
    probe.format = format->name;
    probe.score = score;
    if (probe.format == "mp3")
        probe.mpegLayer = FirstFrameLayer(file);
    return probe;
}

bool IsMp3(const FormatProbe &probe)
{
    return probe.format == "mp3" && probe.mpegLayer == 3 && probe.score >= AVPROBE_SCORE_EXTENSION / 2;
}

} // namespace engine
