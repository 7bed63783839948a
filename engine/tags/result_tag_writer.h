// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tags/cover_picture.h"
#include "engine/tags/tag_field.h"

#include <cstdint>
#include <string>

namespace platform {
class ReadOnlyFile;
class StagedFile;
} // namespace platform

namespace engine {

/**
 * Writes `fields` and `cover` (when given) with TagLib into the .m4a staged as `file`, which its
 * muxer has finished, replacing items of the same names: the common fields as iTunes atoms (title
 * "©nam", artist "©ART", album_artist "aART", track and disc as number pairs, compilation as a
 * flag, ...), every other field as a free-form "----:com.apple.iTunes:NAME" item, the cover as
 * "covr". A field of several values is one text of them joined by "; ", as most players show an
 * item's first text only. The audio is not moved: the muxer wrote the moov after it, and TagLib
 * mends the sample offsets wherever a moov grows. Throws std::runtime_error saying why it failed.
 */
void WriteMp4Tags(platform::StagedFile &file, const TagFields &fields, const CoverPicture *cover);

/**
 * An ID3v2.4 tag, made by TagLib, holding `fields` as text in UTF-8, without padding: the common
 * fields in their own frames (TIT2, TPE1, TALB, TPE2, TCOM, TDRC, TCON, TRCK, TPOS, TCOP, TIT1,
 * TCMP; the comment in COMM, lyrics in USLT), ReplayGain values in TXXX frames named in upper
 * case, any other field in a TXXX frame under its name; several values as ID3v2.4 lists them.
 * Empty when there are no fields.
 */
std::string Id3v24Tag(const TagFields &fields);

/**
 * The ID3v2 tag at the start of the raw AAC `result` (none is taken as empty) with `fields` in
 * it, replacing the frames of the same fields, as an ID3v2.4 tag; `replaces` is set to the length
 * of the tag it stands for at the start of the file, 0 when there is none.
 */
std::string Id3v24TagWith(const platform::ReadOnlyFile &result, const TagFields &fields, std::uint64_t &replaces);

} // namespace engine
