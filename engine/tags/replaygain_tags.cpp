// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/replaygain_tags.h"

#include "engine/audio/ffmpeg_handles.h"
#include "engine/conversion_failure.h"

#include "engine/tags/result_tag_writer.h"
#include "platform/read_only_file.h"
#include "platform/staged_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace engine {

namespace {

std::string Formatted(const char *format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The gain, when the loudness can be measured, and the peak, which silence has too: a result
// measured shows it by its peak.
void AddPair(TagFields &fields, const char *scope, const Loudness &loudness)
{
    if (std::isfinite(loudness.integratedLufs))
        fields.push_back({std::string("replaygain_") + scope + "_gain",
                          {Formatted("%.2f dB", ReplayGainReferenceLufs - loudness.integratedLufs)}});
    if (std::isfinite(loudness.samplePeak))
        fields.push_back({std::string("replaygain_") + scope + "_peak", {Formatted("%.6f", loudness.samplePeak)}});
}

// Copies `from`'s bytes from `offset` to its end to the end of `to`.
void CopyRest(const platform::ReadOnlyFile &from, std::uint64_t offset, platform::StagedFile &to)
{
    std::vector<char> block(1024 * 1024);
    for (std::uint64_t at = offset; at < from.size();) {
        const std::int64_t read = from.readAt(at, block.data(), block.size());
        if (read < 0)
            throw std::system_error(static_cast<int>(-read), std::generic_category(), "cannot read it");
        if (read == 0)
            throw std::runtime_error("it was cut short while it was read");
        if (const int error = to.write(block.data(), static_cast<std::size_t>(read)); error != 0)
            throw std::system_error(error, std::generic_category(), "cannot write it");
        at += static_cast<std::uint64_t>(read);
    }
}

// The track peak a file's tags give, from its container or its streams; nothing when none.
std::optional<double> TrackPeakOf(const std::filesystem::path &file)
{
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    const DemuxerHandle format(opened);
    const AVDictionaryEntry *entry = av_dict_get(format->metadata, "replaygain_track_peak", nullptr, 0);
    for (unsigned i = 0; !entry && i < format->nb_streams; ++i)
        entry = av_dict_get(format->streams[i]->metadata, "replaygain_track_peak", nullptr, 0);
    std::optional<double> peak;
    if (entry)
        peak = std::strtod(entry->value, nullptr);
    return peak;
}

} // namespace

TagFields ReplayGainFields(const Loudness &track, const std::optional<Loudness> &album)
{
    TagFields fields;
    AddPair(fields, "track", track);
    if (album)
        AddPair(fields, "album", *album);
    return fields;
}

bool ResultCarriesMeasuredReplayGain(const std::filesystem::path &result, const std::filesystem::path &source)
{
    const std::optional<double> resultPeak = TrackPeakOf(result);
    if (!resultPeak)
        return false;
    // The source's own value, carried over by a run without --replaygain, is no measure of the result.
    const std::optional<double> sourcePeak = TrackPeakOf(source);
    return !sourcePeak || std::abs(*resultPeak - *sourcePeak) > 5e-7;
}

void AddTagsToResult(const std::filesystem::path &result, OutputFormat format, const TagFields &fields)
{
    try {
        const platform::ReadOnlyFile file(result);
        platform::StagedFile staged(result);
        if (format == OutputFormat::Mp4) {
            CopyRest(file, 0, staged);
            WriteMp4Tags(staged, fields, nullptr);
        } else {
            std::uint64_t replaced = 0;
            const std::string tag = Id3v24TagWith(file, fields, replaced);
            if (const int error = staged.write(tag.data(), tag.size()); error != 0)
                throw std::system_error(error, std::generic_category(), "cannot write it");
            CopyRest(file, replaced, staged);
        }
        staged.commit();
    } catch (const std::exception &error) {
        // The kind travels with the text: a full disk here is a full disk to the caller too.
        const std::string reason = "cannot add the ReplayGain tags to '" + result.string() + "': " + error.what();
        if (const auto *failure = dynamic_cast<const ConversionFailure *>(&error))
            throw ConversionFailure(failure->kind(), reason, failure->code());
        if (const auto *system = dynamic_cast<const std::system_error *>(&error))
            throw OutputFailure(system->code(), reason);
        throw ConversionFailure(FailureKind::Other, reason);
    }
}

} // namespace engine
