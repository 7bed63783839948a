// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tags/cover_picture.h"
#include "engine/tags/tag_field.h"

#include <filesystem>
#include <optional>
#include <string>

struct AVFormatContext;
struct AVStream;

namespace platform {
class ReadOnlyFile;
}

namespace engine {

/** The tags of a source, gathered from wherever it keeps them, ready to be written into a result. */
struct SourceTags
{
    /**
     * Text fields in UTF-8, each name once, each with every value its tag holds. The common fields
     * under libavformat's names: title, artist, album, album_artist, composer, date, genre,
     * comment, copyright, grouping, lyrics, compilation, and track and disc as "N" or "N/TOTAL".
     * ReplayGain values as replaygain_track_gain, replaygain_track_peak, replaygain_album_gain,
     * replaygain_album_peak. Any other text tag under its own name.
     */
    TagFields fields;
    /** The picture to carry as the cover: a measured, complete JPEG or PNG. */
    std::optional<CoverPicture> cover;
    /** What was left out or mended, for the result's warning; empty when nothing was. */
    std::string warning;
};

/** The names of SourceTags::fields that MP4's and ID3v2's own fields hold (the others are free-form). */
bool IsCommonTagName(const std::string &key);

/**
 * The tags of `source`, open as `file`, which libavformat opened as `container` with its audio
 * stream `audio`. TagLib reads them through `file` (ReadTagsWithTagLib tells which tags of which
 * kind of file, and in what order they give way: APEv2 and ID3v2 over ID3v1); libavformat's
 * reading stands for a kind TagLib does not read. Fields that describe the source's own coding
 * are left out; names are made canonical (ALBUMARTIST is album_artist; TRACKTOTAL is written into
 * track as "N/TOTAL"). Text is UTF-8: text without a declared encoding is read as UTF-8 when it is
 * valid UTF-8, else as Latin-1; bytes that are not valid anywhere else are replaced by U+FFFD with
 * a warning. The cover is the first picture whose type is front cover, else the first picture;
 * when the source carries none, the album art of its folder, `folderCover` (FindFolderCover),
 * when given. A picture that cannot be carried is left out with a warning.
 */
SourceTags ReadSourceTags(const platform::ReadOnlyFile &file, const std::filesystem::path &source,
                          const AVFormatContext *container, const AVStream *audio,
                          const std::optional<std::filesystem::path> &folderCover = std::nullopt);

} // namespace engine
