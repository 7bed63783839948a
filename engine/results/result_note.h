// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/read_only_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/**
 * What a result this engine checked whole and named records about itself: its own size and time,
 * its source's as they were, and, for a result that carries folder art, the art it was made with.
 * A rerun over a finished library trusts it instead of counting audio.
 */
struct ResultNote
{
    std::uint64_t resultSize = 0;
    std::int64_t resultModifiedNs = 0;
    std::uint64_t sourceSize = 0;
    std::int64_t sourceModifiedNs = 0;
    std::optional<std::string> folderArt; // FolderArtText; nothing for a result without folder art

    /** Whether the note still speaks for `result`: the result has not changed since it was written. */
    bool holdsFor(const platform::FileSnapshot &result) const
    {
        return resultSize == result.size && resultModifiedNs == result.modifiedNs;
    }
    /** Whether it names `source` as it is now. */
    bool names(const platform::FileSnapshot &source) const
    {
        return sourceSize == source.size && sourceModifiedNs == source.modifiedNs;
    }
};

/** How a note records the folder art a result was made with: the picture's size and time, or none. */
std::string FolderArtText(const std::optional<platform::FileSnapshot> &art);

/** The text a note is kept as. */
std::string ResultNoteText(const ResultNote &note);
/** The note `text` holds; nothing when it is not one this engine wrote. */
std::optional<ResultNote> ParseResultNote(std::string_view text);

/** The note kept with `file`; nothing when it carries none or another. */
std::optional<ResultNote> ReadResultNote(const std::filesystem::path &file);

/** What the note of the result under `destination` says of its folder art, while it holds for the result. */
std::optional<std::string> NotedFolderArt(const std::filesystem::path &destination);

/**
 * Notes on a result just named that it was checked whole against `source` as it is now, and, when
 * given, the FolderArtText of the art it was made with.
 */
void NoteWholeResult(const std::filesystem::path &destination, const platform::FileSnapshot &source,
                     const std::optional<std::string> &folderArt = std::nullopt);

} // namespace engine
