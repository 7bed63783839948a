// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/existing_result.h"

#include "engine/audio/aac_encoder.h"
#include "engine/audio/ffmpeg_handles.h"
#include "engine/audio/source_decoder.h"
#include "engine/audio/source_length.h"
#include "engine/bitstream/adts_frame_walk.h"
#include "engine/tags/folder_cover.h"
#include "engine/tags/replaygain_tags.h"
#include "platform/read_only_file.h"

#include <chrono>
#include <exception>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

namespace {

// The AAC frames of the result: its ADTS frames, or else the packets of its MP4 track, from its index.
std::optional<std::int64_t> CountAacFrames(const std::filesystem::path &path)
{
    // Any exception while opening or walking the file falls through to the MP4 attempt instead of
    // failing the count.
    try {
        const platform::ReadOnlyFile file(path);
        if (const std::optional<AdtsFrameCount> adts
            = CountAdtsFrames(file.size(), [&file](std::uint64_t offset, void *data, std::size_t count) {
                  return file.readAt(offset, data, count);
              }))
            return adts->frames;
    } catch (const std::exception &) { }
    AVFormatContext *opened = nullptr;
    // Opened explicitly as the "mov" format. A file that will not open this way counts as holding
    // no AAC frames.
    if (avformat_open_input(&opened, path.c_str(), av_find_input_format("mov"), nullptr) < 0)
        return std::nullopt;
    const DemuxerHandle format(opened);
    std::optional<std::int64_t> frames;
    // The frame count comes from the container's index. The last AAC stream with a positive count
    // wins, and a count of zero leaves nothing.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (stream->codecpar->codec_id == AV_CODEC_ID_AAC && stream->nb_frames > 0)
            frames = stream->nb_frames;
    }
    return frames;
}

ExistingResult NotWhole(const platform::FileSnapshot &entry, std::string reason)
{
    return {ExistingResult::State::NotWhole, std::move(reason), entry};
}

} // namespace

const ResultNote *ResultSnapshot::validNote() const
{
    // The note counts only while the result's target exists and still has the note's size and
    // time. For example, a note of 5000 bytes at time T holds for a result of 5000 bytes at T; a
    // result rewritten later at T+1 gets nullptr.
    return note && result.target && note->holdsFor(*result.target) ? &*note : nullptr;
}

ResultSnapshot TakeResultSnapshot(const std::filesystem::path &destination, const std::filesystem::path &source,
                                  SnapshotScope scope)
{
    ResultSnapshot snapshot;
    snapshot.destination = destination;
    // Wall-clock nanoseconds since the epoch, not a steady clock.
    snapshot.takenNs
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    snapshot.source = platform::SnapshotOf(source);
    snapshot.result = platform::LookAtEntry(destination);
    // Nothing else can decide for a name that holds no file.
    if (snapshot.result.kind != platform::EntryKind::File)
        return snapshot;
    snapshot.note = ReadResultNote(destination);
    if (scope.folderArt) {
        // The cover is looked for in the source's folder, not the result's.
        if (const std::optional<std::filesystem::path> cover = FindFolderCover(source.parent_path()))
            snapshot.folderArt = platform::SnapshotOf(*cover);
    }
    // ReplayGain is read only from a non-empty target; an empty file leaves it false.
    if (scope.replayGain && snapshot.result.target && snapshot.result.target->size > 0)
        snapshot.measuredReplayGain = ResultCarriesMeasuredReplayGain(destination, source);
    return snapshot;
}

std::optional<ExistingResult> JudgeSnapshot(const ResultSnapshot &snapshot)
{
    using State = ExistingResult::State;
    const platform::EntryLook &result = snapshot.result;
    // A missing name, or one with no entry snapshot, gives the default ExistingResult, whose state
    // is Missing.
    if (result.kind == platform::EntryKind::Missing || !result.entry)
        return ExistingResult{};
    const platform::FileSnapshot &entry = *result.entry;
    switch (result.kind) {
    case platform::EntryKind::Folder:
        return ExistingResult{State::InTheWay, "a folder is in the way: '" + snapshot.destination.string() + "'",
                              entry};
    case platform::EntryKind::Dangling: return NotWhole(entry, "a link to nothing");
    case platform::EntryKind::Other: return NotWhole(entry, "not a file");
    case platform::EntryKind::Missing:
    case platform::EntryKind::File: break;
    }
    // Whole only when a valid note names the source as it is now. A note naming another source, or
    // no valid note, goes on to the checks below.
    if (ResultMadeFromSource(snapshot).value_or(false))
        return ExistingResult{State::Whole, {}, entry};
    // An empty target is judged without reading any audio.
    if (!result.target || result.target->size == 0)
        return NotWhole(entry, "empty");
    // Nothing here tells the caller to count the audio and call JudgeCountedResult.
    return std::nullopt;
}

AudioCount CountResultAudio(const std::filesystem::path &destination, const std::filesystem::path &source,
                            const std::atomic<bool> *stop)
{
    AudioCount count;
    const std::optional<std::int64_t> frames = CountAacFrames(destination);
    count.aac = frames.has_value();
    // With no AAC frames, aac is false, fit is empty and the source is never opened.
    if (!frames)
        return count;
    try {
        const platform::ReadOnlyFile file(source);
        const SourceDecoder decoder(file, source, stop);
        std::string warning;
        const double seconds = CountSourceSeconds(file, decoder, stop, warning);
        // The source's seconds become the AAC frames expected at the nearest AAC sample rate, and
        // FitOfAacFrames compares those with the result's frames.
        count.fit = FitOfAacFrames(*frames, AacFramesIn(seconds, NearestAacSampleRate(decoder.codec()->sample_rate)));
    } catch (const std::exception &) {
        // The source cannot be counted: its conversion would fail anyway.
    }
    return count;
}

ExistingResult JudgeCountedResult(const ResultSnapshot &snapshot, const AudioCount &count)
{
    using State = ExistingResult::State;
    // A default snapshot stands in when the look found no entry.
    const platform::FileSnapshot entry = snapshot.result.entry.value_or(platform::FileSnapshot{});
    if (!count.aac)
        return NotWhole(entry, "not an AAC file");
    // An empty fit means the source could not be counted, and such a result is taken as whole.
    if (!count.fit || *count.fit == AacLengthFit::Whole)
        return {State::Whole, {}, entry};
    // A note that no longer names the source still holds for the result: the source changed since.
    const std::optional<platform::FileSnapshot> &source = snapshot.source;
    const std::optional<platform::FileSnapshot> &result = snapshot.result.target;
    // Without a valid note the times decide, compared strictly with no two-second grain. A source
    // modified at 10 and a result at 5 is Outdated; equal times are not.
    if (source && (snapshot.validNote() || (result && source->modifiedNs > result->modifiedNs)))
        return {State::Outdated, "its source changed after it was made", entry};
    return NotWhole(entry, *count.fit == AacLengthFit::Short ? "shorter than its source" : "longer than its source");
}

std::optional<bool> ResultMadeFromSource(const ResultSnapshot &snapshot)
{
    const ResultNote *note = snapshot.validNote();
    // Nothing without a valid note or a source snapshot; otherwise true only when the source's
    // size and modified time both match the note.
    if (!note || !snapshot.source)
        return std::nullopt;
    return note->names(*snapshot.source);
}

std::optional<bool> ResultMadeWithFolderArt(const ResultSnapshot &snapshot)
{
    const ResultNote *note = snapshot.validNote();
    // The comparison is textual. A snapshot that found no art gives "none", which matches only a
    // note written with "none".
    if (!note || !note->folderArt)
        return std::nullopt;
    return *note->folderArt == FolderArtText(snapshot.folderArt);
}

bool ModifiedAfter(const platform::FileSnapshot &source, const platform::FileSnapshot &result)
{
    // For example, a source at 12.0 s and a result at 9.0 s: 12.0 > 11.0, so it is modified after.
    // A source at 10.5 s against 9.0 s is not.
    constexpr std::int64_t TimeGrainNs = 2'000'000'000;
    return source.modifiedNs > result.modifiedNs + TimeGrainNs;
}

} // namespace engine
