// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/bitstream/aac_length_fit.h"
#include "engine/results/result_note.h"
#include "platform/file_entry.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

/** What stands under a result's name before a conversion. */
struct ExistingResult
{
    enum class State {
        Missing,
        Whole, // an AAC file that fits its source (see FitOfAacFrames), by its note or by a count
        NotWhole, // empty, no AAC, shorter than the source, or a link to nothing: converted again
        Outdated, // an AAC file that no longer fits its source, which changed after it was made
        InTheWay, // a folder or another entry a result may not replace
    };
    State state = State::Missing;
    std::string reason; // why it is not whole or outdated, or what is in the way
    platform::FileSnapshot entry; // the entry itself, for a NotWhole or Outdated one
};

/** What to look at besides the source, the result and its note. */
struct SnapshotScope
{
    bool folderArt = false; // the album art in the source's folder
    bool replayGain = false; // whether the result carries ReplayGain measured for it
};

/**
 * One look at a source and what stands under its result's name, from which the judgement of the
 * result and the action for it are made without touching the file system again.
 */
struct ResultSnapshot
{
    std::filesystem::path destination;
    std::optional<platform::FileSnapshot> source;
    platform::EntryLook result;
    std::optional<ResultNote> note; // as read, for a file; it may no longer hold for the result
    std::optional<platform::FileSnapshot> folderArt; // with SnapshotScope::folderArt; nothing: none
    bool measuredReplayGain = false; // with SnapshotScope::replayGain
    std::int64_t takenNs = 0; // the clock when it was taken

    /** The note, while it holds for the result as it is now. */
    const ResultNote *validNote() const;
};

/**
 * Looks at `source` and at `destination` once: the source's and the entry's snapshots, and for a
 * file under the destination its note and what `scope` asks for.
 */
ResultSnapshot TakeResultSnapshot(const std::filesystem::path &destination, const std::filesystem::path &source,
                                  SnapshotScope scope);

/**
 * The judgement `snapshot` alone gives: a result this engine checked and named carries a note of
 * the two files' sizes and times, so a rerun over a finished library reads no audio. Nothing when
 * the audio must be counted (see CountResultAudio and JudgeCountedResult).
 */
std::optional<ExistingResult> JudgeSnapshot(const ResultSnapshot &snapshot);

/** What counting the audio of a result and its source found. */
struct AudioCount
{
    bool aac = false; // the result holds ADTS frames or an MP4 track of AAC packets
    std::optional<AacLengthFit> fit; // how they fit the source; nothing when the source cannot be counted
};

/**
 * Counts the result's ADTS frames, or the packets of its MP4 track, against the source's length
 * in frames. Reads both files through.
 */
AudioCount CountResultAudio(const std::filesystem::path &destination, const std::filesystem::path &source,
                            const std::atomic<bool> *stop = nullptr);

/**
 * The judgement of a result whose audio was counted. A source that cannot be counted leaves an
 * AAC file whole. An AAC file whose count does not fit is Outdated rather than NotWhole when its
 * source changed after it was made: by its note, which then names the source as it was, or,
 * without one, by the times.
 */
ExistingResult JudgeCountedResult(const ResultSnapshot &snapshot, const AudioCount &count);

/** Whether the result was made from the source as it is now, by its note: nothing without a valid one. */
std::optional<bool> ResultMadeFromSource(const ResultSnapshot &snapshot);

/**
 * Whether the result was made with the folder art the snapshot found, by its note: nothing when
 * the note does not say, or no longer holds.
 */
std::optional<bool> ResultMadeWithFolderArt(const ResultSnapshot &snapshot);

/**
 * For a whole result that carries no note: whether the source was modified after the result, by
 * more than the two seconds to which FAT and exFAT keep times (a result made just after its
 * source may bear an earlier time there, and would be made again by every --update run).
 */
bool ModifiedAfter(const platform::FileSnapshot &source, const platform::FileSnapshot &result);

} // namespace engine
