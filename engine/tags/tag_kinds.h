// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tags/read_tag.h"

#include <taglib/flacpicture.h>
#include <taglib/tlist.h>

namespace TagLib {
namespace APE {
class Tag;
}
namespace ASF {
class Tag;
}
namespace ID3v1 {
class Tag;
}
namespace MP4 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
namespace RIFF::Info {
class Tag;
}
} // namespace TagLib

namespace engine {

class RiffChunks;

// Each tag kind TagLib reads, as a ReadTag: fields under the names libavformat gives them, so a
// result carries what it always has. A value TagLib could not decode (UTF-8 with invalid bytes)
// comes out empty or not at all; the caller may find its bytes elsewhere.

/** ID3v1: title, artist, album, date, comment, track and genre, its Latin-1 text in UTF-8. */
ReadTag ReadId3v1Tag(const TagLib::ID3v1::Tag &tag);

/** APEv2: text items under their keys, every value kept; cover art items ("Cover Art (Front)") as pictures. */
ReadTag ReadApeTag(const TagLib::APE::Tag &tag);

/** Vorbis comments (FLAC, Ogg): fields under their names, every value kept; METADATA_BLOCK_PICTURE and COVERART as
 * pictures. */
ReadTag ReadXiphComment(TagLib::Ogg::XiphComment &comment);

/** FLAC's PICTURE blocks. */
ReadTag ReadFlacPictures(const TagLib::List<TagLib::FLAC::Picture *> &pictures);

/** A WAV file's RIFF INFO list ("INAM" title, "IART" artist, ...), its text as ReadUndeclaredText gives it. */
ReadTag ReadInfoTag(const TagLib::RIFF::Info::Tag &tag);

/** An AIFF file's text chunks: NAME title, AUTH author, "(c) " copyright, ANNO comment. */
ReadTag ReadAiffTextChunks(RiffChunks &chunks);

/** MP4 items (iTunes atoms): "©nam" title, "trkn" track "N/TOTAL", free-form "----" items by their name; covr as
 * pictures. */
ReadTag ReadMp4Tag(const TagLib::MP4::Tag &tag);

/** ASF (WMA) attributes: the content description and WM/ attributes; WM/Picture as pictures. */
ReadTag ReadAsfTag(const TagLib::ASF::Tag &tag);

/**
 * Makes TagLib read RIFF INFO text, which declares no encoding, as UTF-8 when it is valid UTF-8
 * and as Latin-1 otherwise. TagLib keeps this for the whole process; call it before any file is read.
 */
void ReadInfoTextAsUtf8OrLatin1();

} // namespace engine
