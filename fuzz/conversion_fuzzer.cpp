// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's whole conversion on any bytes given as a file: it either fails with a reason and
// leaves nothing in the folder but the source, or leaves one complete result that FFmpeg's ADTS
// demuxer (what `ffprobe -f aac` reads it with, here in process) reads whole: every AAC frame the engine
// wrote, at the rate and channel count it reported.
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

ReadBack ReadBackAac(const std::filesystem::path &file)
{
    ReadBack back;
    AVFormatContext *format = nullptr;
    // Named rather than probed: FFmpeg's probe does not recognise ADTS of fewer than three frames.
    if (avformat_open_input(&format, file.c_str(), av_find_input_format("aac"), nullptr) < 0)
        return back;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1
        && format->streams[0]->codecpar->codec_id == AV_CODEC_ID_AAC) {
        back.sampleRate = format->streams[0]->codecpar->sample_rate;
        back.channels = format->streams[0]->codecpar->ch_layout.nb_channels;
        back.packets = 0;
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            ++back.packets;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return back;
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
    const std::filesystem::path result = folder / "result.aac";
    std::filesystem::remove(result);
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

    engine::ConversionRequest request;
    request.source = source;
    request.destination = result;
    const engine::ConversionResult conversion = engine::Convert(request);
    if (conversion.converted()) {
        FUZZ_CHECK(conversion.reason.empty(), SavedInput);
        FUZZ_CHECK(conversion.packets > 0, SavedInput);
        FUZZ_CHECK(EntriesIn(folder) == 2, SavedInput);
        const ReadBack back = ReadBackAac(result);
        FUZZ_CHECK(back.packets == conversion.packets, SavedInput);
        FUZZ_CHECK(back.sampleRate == conversion.sampleRate && back.channels == conversion.channels, SavedInput);
    } else {
        FUZZ_CHECK(!conversion.reason.empty(), SavedInput);
        FUZZ_CHECK(EntriesIn(folder) == 1, SavedInput);
    }
    return 0;
}
