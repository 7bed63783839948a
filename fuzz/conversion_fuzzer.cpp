// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's whole conversion on any bytes given as a file, with the file's tags carried, twice:
// into an .m4a (its tags and cover written by TagLib after the muxer) and into a raw .aac with an
// ID3v2.4 tag. Each either fails with a reason and leaves nothing in the folder but the source,
// or leaves one complete result that FFmpeg reads whole (the MP4 demuxer, or the ADTS demuxer as
// `ffprobe -f aac` reads it, here in process): every AAC frame the engine wrote, at the rate and
// channel count it reported, in one AAC stream (beside the cover's picture stream in an .m4a).
#include "fuzz_check.h"

#include "engine/conversion.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {
constexpr char SavedInput[] = "binary, see the crash file";

std::size_t EntriesIn(const std::filesystem::path &folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

/** A result as FFmpeg reads it back; packets is -1 when it is not one AAC stream. */
struct ReadBack
{
    std::int64_t packets = -1;
    int sampleRate = 0;
    int channels = 0;
};

// Named rather than probed: FFmpeg's probe does not recognise ADTS of fewer than three frames.
ReadBack ReadBackResult(const std::filesystem::path &file, engine::OutputFormat kind)
{
    ReadBack back;
    AVFormatContext *format = nullptr;
    const char *demuxer = kind == engine::OutputFormat::Mp4 ? "mov" : "aac";
    if (avformat_open_input(&format, file.c_str(), av_find_input_format(demuxer), nullptr) < 0)
        return back;
    int audio = -1;
    bool others = false;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *stream = format->streams[i];
            if (stream->codecpar->codec_id == AV_CODEC_ID_AAC && audio < 0)
                audio = static_cast<int>(i);
            else if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || kind != engine::OutputFormat::Mp4)
                others = true;
        }
    }
    if (audio >= 0 && !others) {
        back.sampleRate = format->streams[audio]->codecpar->sample_rate;
        back.channels = format->streams[audio]->codecpar->ch_layout.nb_channels;
        back.packets = 0;
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == audio)
                ++back.packets;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return back;
}

void CheckConversion(const std::filesystem::path &folder, const std::filesystem::path &source,
                     engine::OutputFormat kind)
{
    const std::filesystem::path result = folder / (kind == engine::OutputFormat::Mp4 ? "result.m4a" : "result.aac");
    std::filesystem::remove(result);
    engine::ConversionRequest request;
    request.source = source;
    request.destination = result;
    request.format = kind;
    request.tags = true;
    const engine::ConversionResult conversion = engine::Convert(request);
    if (conversion.converted()) {
        FUZZ_CHECK(conversion.reason.empty(), SavedInput);
        FUZZ_CHECK(conversion.packets > 0, SavedInput);
        FUZZ_CHECK(EntriesIn(folder) == 2, SavedInput);
        const ReadBack back = ReadBackResult(result, kind);
        FUZZ_CHECK(back.packets == conversion.packets, SavedInput);
        FUZZ_CHECK(back.sampleRate == conversion.sampleRate && back.channels == conversion.channels, SavedInput);
        std::filesystem::remove(result);
    } else {
        FUZZ_CHECK(!conversion.reason.empty(), SavedInput);
        FUZZ_CHECK(EntriesIn(folder) == 1, SavedInput);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::filesystem::path folder = [] {
        av_log_set_level(AV_LOG_QUIET);
        std::string pattern = (std::filesystem::temp_directory_path() / "conversion_fuzz.XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    const std::filesystem::path source = folder / "source";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    CheckConversion(folder, source, engine::OutputFormat::Mp4);
    CheckConversion(folder, source, engine::OutputFormat::Adts);
    return 0;
}
