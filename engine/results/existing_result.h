// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/read_only_file.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

/** What stands under a result's name before a conversion. */
struct ExistingResult
{
    enum class State {
        Missing,
        Whole, // an AAC file holding a frame for every 1024 samples of the source, within two frames
        NotWhole, // empty, no AAC, shorter than the source, or a link to nothing: converted again
        Outdated, // an AAC file that no longer fits its source, which changed after it was made
        InTheWay, // a folder or another entry a result may not replace
    };
    State state = State::Missing;
    std::string reason; // why it is not whole or outdated, or what is in the way
    platform::FileSnapshot entry; // the entry itself, for a NotWhole or Outdated one
};

/**
 * Judges the entry under `destination` against `source`. A result this engine checked and named
 * carries a note of the two files' sizes and times, so a rerun over a finished library reads no
 * audio; any other file is counted: its ADTS frames, or the packets of its MP4 track, against the
 * source's frame count. A source that cannot be counted leaves an existing AAC file whole. An AAC
 * file whose count does not fit is Outdated rather than NotWhole when its source changed after it
 * was made: by its note, which then names the source as it was, or, without one, by the times.
 */
ExistingResult JudgeExistingResult(const std::filesystem::path &destination, const std::filesystem::path &source,
                                   const std::atomic<bool> *stop = nullptr);

/**
 * Whether the result under `destination` was made from `source` as it is now, by the result's
 * note: nothing when the result carries no note, or changed since it was written.
 */
std::optional<bool> ResultMadeFrom(const std::filesystem::path &destination, const platform::FileSnapshot &source);

/**
 * For a whole result that carries no note: whether the source was modified after the result, by
 * more than the two seconds to which FAT and exFAT keep times (a result made just after its
 * source may bear an earlier time there, and would be made again by every --update run).
 */
bool ModifiedAfter(const platform::FileSnapshot &source, const platform::FileSnapshot &result);

/** How a note records the folder art a result was made with: the picture's size and time, or none. */
std::string FolderArtText(const std::optional<platform::FileSnapshot> &art);

/**
 * Whether the result under `destination` was made with the folder art `art` (nothing: there is
 * none now), by the result's note: nothing when the note does not say, or the result changed since.
 */
std::optional<bool> ResultMadeWithArt(const std::filesystem::path &destination,
                                      const std::optional<platform::FileSnapshot> &art);

/** What the note of the result under `destination` says of its folder art (FolderArtText), if anything. */
std::optional<std::string> NotedFolderArt(const std::filesystem::path &destination);

/**
 * Notes on a result just named that it was checked whole against `source` as it is now, and, when
 * given, the FolderArtText of the art it was made with.
 */
void NoteWholeResult(const std::filesystem::path &destination, const platform::FileSnapshot &source,
                     const std::optional<std::string> &folderArt = std::nullopt);

} // namespace engine
