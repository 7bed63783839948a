// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tags/read_tag.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class ReadOnlyFile;
}

namespace engine {

/** A source's tags as TagLib reads them. */
struct TagsOfSource
{
    /** Each tag the source holds, in the order they give way: a field of the first wins. */
    std::vector<ReadTag> tags;
    /** Bytes of text that were not valid were replaced with U+FFFD. */
    bool mended = false;
    /** Why the ID3v2 tag at the start of the file was not read; empty when there is none or it was. */
    std::string id3v2Problem;
};

/**
 * The tags of `file`, whose kind libavformat has told (`container`, its demuxer's name, and
 * `codec`, its audio codec's name, which tells the kinds of Ogg apart), read by TagLib through
 * the file's open descriptor; `name` only names it in TagLib's messages. The order:
 *
 * - MP3, MP2 and raw AAC: ID3v2, APEv2, ID3v1 (30 bytes a field, no encoding: it fills in only
 *   what the others lack);
 * - FLAC: Vorbis comments with the PICTURE blocks, ID3v2, ID3v1; Ogg Vorbis, Opus, FLAC and
 *   Speex: Vorbis comments;
 * - WAV: an "id3 " chunk, then RIFF INFO; AIFF: an "ID3 " chunk, then its text chunks;
 * - MP4: its items; ASF (WMA): its attributes;
 * - Monkey's Audio, WavPack, Musepack: APEv2, ID3v1; TTA: ID3v2, APEv2, ID3v1.
 *
 * Nothing for another kind (Matroska, say), or a file TagLib finds damaged as a whole: then
 * libavformat's reading stands.
 */
std::optional<TagsOfSource> ReadTagsWithTagLib(const platform::ReadOnlyFile &file, const std::string &name,
                                               const std::string &container, const std::string &codec);

} // namespace engine
