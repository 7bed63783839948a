// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/existing_result.h"

#include "engine/audio/aac_encoder.h"
#include "engine/bitstream/adts_header.h"
#include "engine/bitstream/mpeg_frame_scan.h"
#include "engine/audio/source_decoder.h"
#include "engine/audio/source_length.h"
#include "platform/file_note.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

namespace {

constexpr char NoteName[] = "tallowmere.checked";
constexpr std::int64_t ToleranceFrames = 2;
constexpr int SamplesPerFrame = 1024;

// A note names the result's and the source's size and time, then, for a result that carries folder
// art, " art " and the picture's size and time, or "none".
constexpr std::string_view ArtMark = " art ";

// The note's own half: the result's size and time, which must still hold for the rest to count.
std::string ResultHalf(const platform::FileSnapshot &result)
{
    return "1 " + std::to_string(result.size) + ' ' + std::to_string(result.modifiedNs) + ' ';
}

std::string NoteText(const platform::FileSnapshot &result, const platform::FileSnapshot &source)
{
    return ResultHalf(result) + std::to_string(source.size) + ' ' + std::to_string(source.modifiedNs);
}

std::string_view FilesPartOf(std::string_view note)
{
    return note.substr(0, note.find(ArtMark));
}

std::optional<std::string> ArtPartOf(std::string_view note)
{
    const std::size_t mark = note.find(ArtMark);
    if (mark == std::string_view::npos)
        return std::nullopt;
    return std::string(note.substr(mark + ArtMark.size()));
}

// The note of the result under `destination`, while its own half (the result's size and time) still
// holds: nothing when it has none, or the result changed since.
std::optional<std::string> ValidNoteOf(const std::filesystem::path &destination)
{
    const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(destination);
    std::optional<std::string> note = platform::ReadFileNote(destination, NoteName);
    if (!result || !note)
        return std::nullopt;
    if (!note->starts_with(ResultHalf(*result)))
        return std::nullopt;
    return note;
}

struct AacCount
{
    std::int64_t frames = 0;
    int sampleRate = 0;
};

// The frames of an ADTS file (an ID3v2 tag before them allowed); nothing unless they fill it to its end.
std::optional<AacCount> CountAdtsFrames(const platform::ReadOnlyFile &file)
{
    std::vector<unsigned char> block(256 * 1024);
    std::uint64_t blockStart = 0;
    std::size_t blockSize = 0;
    const auto bytesAt = [&](std::uint64_t position, std::size_t count) -> const unsigned char * {
        if (position < blockStart || position + count > blockStart + blockSize) {
            const std::int64_t read = file.readAt(position, block.data(), block.size());
            blockStart = position;
            blockSize = read > 0 ? static_cast<std::size_t>(read) : 0;
            if (count > blockSize)
                return nullptr;
        }
        return block.data() + (position - blockStart);
    };

    AacCount count;
    std::uint64_t position = 0;
    if (const unsigned char *tag = bytesAt(0, 10))
        position = Id3v2TagLength(tag);
    while (position < file.size()) {
        const unsigned char *p = bytesAt(position, AdtsHeader::Size);
        const std::optional<AdtsHeader> header = p ? ParseAdtsHeader(p) : std::nullopt;
        if (!header || (count.sampleRate != 0 && count.sampleRate != header->sampleRate))
            return std::nullopt;
        count.sampleRate = header->sampleRate;
        count.frames += header->blocks;
        position += header->frameLength;
    }
    if (position != file.size() || count.frames == 0)
        return std::nullopt;
    return count;
}

// The AAC packets of an MP4 file's audio track, from its index; nothing when it holds no AAC track.
std::optional<AacCount> CountMp4Packets(const std::filesystem::path &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.c_str(), av_find_input_format("mov"), nullptr) < 0)
        return std::nullopt;
    std::optional<AacCount> count;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (stream->codecpar->codec_id == AV_CODEC_ID_AAC && stream->nb_frames > 0)
            count = AacCount{stream->nb_frames, stream->codecpar->sample_rate};
    }
    avformat_close_input(&format);
    return count;
}

ExistingResult NotWhole(const platform::FileSnapshot &entry, std::string reason)
{
    return {ExistingResult::State::NotWhole, std::move(reason), entry};
}

// Whether the source changed after the result was made: a note that still holds for the result
// (one that did not match names the source as it was then), or, without one, the times.
bool SourceChangedSince(const std::filesystem::path &destination, const platform::FileSnapshot &result,
                        const platform::FileSnapshot &source)
{
    if (ValidNoteOf(destination))
        return true;
    return source.modifiedNs > result.modifiedNs;
}

// An AAC file whose length does not fit its source's.
ExistingResult UnfitResult(const std::filesystem::path &destination, const platform::FileSnapshot &entry,
                           const platform::FileSnapshot &result, const std::optional<platform::FileSnapshot> &source,
                           std::string reason)
{
    if (source && SourceChangedSince(destination, result, *source))
        return {ExistingResult::State::Outdated, "its source changed after it was made", entry};
    return NotWhole(entry, std::move(reason));
}

} // namespace

ExistingResult JudgeExistingResult(const std::filesystem::path &destination, const std::filesystem::path &source,
                                   const std::atomic<bool> *stop)
{
    const std::optional<platform::FileSnapshot> entry = platform::EntrySnapshotOf(destination);
    if (!entry)
        return {};
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(destination, error);
    if (std::filesystem::is_directory(status))
        return {ExistingResult::State::InTheWay, "a folder is in the way: '" + destination.string() + "'", *entry};
    if (!std::filesystem::exists(status))
        return NotWhole(*entry, "a link to nothing");
    if (!std::filesystem::is_regular_file(status))
        return NotWhole(*entry, "not a file");

    const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(destination);
    const std::optional<platform::FileSnapshot> sourceNow = platform::SnapshotOf(source);
    if (const std::optional<std::string> note = platform::ReadFileNote(destination, NoteName);
        result && sourceNow && note && FilesPartOf(*note) == NoteText(*result, *sourceNow))
        return {ExistingResult::State::Whole, {}, *entry};
    if (!result || result->size == 0)
        return NotWhole(*entry, "empty");

    std::optional<AacCount> count;
    try {
        const platform::ReadOnlyFile file(destination);
        count = CountAdtsFrames(file);
    } catch (const std::exception &) { }
    if (!count)
        count = CountMp4Packets(destination);
    if (!count)
        return NotWhole(*entry, "not an AAC file");

    try {
        const platform::ReadOnlyFile file(source);
        const SourceDecoder decoder(file, source, stop);
        std::string warning;
        const double seconds = CountSourceSeconds(file, decoder, stop, warning);
        const double expected = seconds * NearestAacSampleRate(decoder.codec()->sample_rate) / SamplesPerFrame;
        if (count->frames < std::floor(expected) - ToleranceFrames)
            return UnfitResult(destination, *entry, *result, sourceNow, "shorter than its source");
        // Priming and the last frame's padding add two frames to a whole result; far more is another source's.
        if (count->frames > std::ceil(expected) + 2 + ToleranceFrames)
            return UnfitResult(destination, *entry, *result, sourceNow, "longer than its source");
    } catch (const std::exception &) {
        // The source cannot be counted: its conversion would fail anyway, so the file stays.
    }
    return {ExistingResult::State::Whole, {}, *entry};
}

bool ModifiedAfter(const platform::FileSnapshot &source, const platform::FileSnapshot &result)
{
    constexpr std::int64_t TimeGrainNs = 2'000'000'000;
    return source.modifiedNs > result.modifiedNs + TimeGrainNs;
}

std::optional<bool> ResultMadeFrom(const std::filesystem::path &destination, const platform::FileSnapshot &source)
{
    const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(destination);
    const std::optional<std::string> note = ValidNoteOf(destination);
    if (!result || !note)
        return std::nullopt;
    return FilesPartOf(*note) == NoteText(*result, source);
}

std::string FolderArtText(const std::optional<platform::FileSnapshot> &art)
{
    return art ? std::to_string(art->size) + ' ' + std::to_string(art->modifiedNs) : "none";
}

std::optional<std::string> NotedFolderArt(const std::filesystem::path &destination)
{
    const std::optional<std::string> note = ValidNoteOf(destination);
    return note ? ArtPartOf(*note) : std::nullopt;
}

std::optional<bool> ResultMadeWithArt(const std::filesystem::path &destination,
                                      const std::optional<platform::FileSnapshot> &art)
{
    const std::optional<std::string> recorded = NotedFolderArt(destination);
    if (!recorded)
        return std::nullopt;
    return *recorded == FolderArtText(art);
}

void NoteWholeResult(const std::filesystem::path &destination, const platform::FileSnapshot &source,
                     const std::optional<std::string> &folderArt)
{
    if (const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(destination))
        platform::WriteFileNote(destination, NoteName,
                                NoteText(*result, source) + (folderArt ? std::string(ArtMark) + *folderArt : ""));
}

} // namespace engine
