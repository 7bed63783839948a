// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/cover_picture.h"
#include "engine/tag_field.h"

#include <filesystem>
#include <optional>
#include <string>

struct AVFormatContext;
struct AVStream;

namespace engine {

/** The tags of a source, gathered from wherever it keeps them, ready to be written into a result. */
struct SourceTags
{
    /**
     * Text fields in UTF-8, each name once. The common fields under libavformat's names: title,
     * artist, album, album_artist, composer, date, genre, comment, copyright, grouping, lyrics,
     * compilation, and track and disc as "N" or "N/TOTAL". ReplayGain values as
     * replaygain_track_gain, replaygain_track_peak, replaygain_album_gain, replaygain_album_peak.
     * Any other text tag under its own name.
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
 * The tags of `source` as libavformat opened it (`container`, its audio stream `audio`): the
 * container's tags (ID3v2 and ID3v1 in MP3, Vorbis comments in FLAC, RIFF INFO in WAV, MP4 atoms),
 * the audio stream's (Vorbis comments in Ogg and Opus) and an APEv2 tag at the end of the file.
 * When two name the same field, the first in that order wins. ID3v1 and RIFF INFO text, which
 * declares no encoding, is read as Latin-1 (RIFF INFO as UTF-8 when it is valid UTF-8); bytes
 * that are not valid UTF-8 anywhere else are replaced by U+FFFD with a warning. What libavformat
 * drops from an ID3v2 tag at the start of the file is read here: UTF-16 text without a byte-order
 * mark, and pictures of a type it does not know. The cover is the attached picture whose type is
 * front cover, else the first; when the source carries none, the album art of its folder,
 * `folderCover` (FindFolderCover), when given. A picture that cannot be carried is left out with
 * a warning.
 */
SourceTags ReadSourceTags(const std::filesystem::path &source, const AVFormatContext *container, const AVStream *audio,
                          const std::optional<std::filesystem::path> &folderCover = std::nullopt);

} // namespace engine
