// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tags/read_tag.h"

namespace TagLib::ID3v2 {
class FrameFactory;
class Tag;
} // namespace TagLib::ID3v2

namespace engine {

/**
 * The frame factory to read ID3v2 tags with. TagLib undoes unsynchronisation (of the whole tag or
 * of a frame), zlib compression and data length indicators, and names ID3v2.2 and 2.3 frames as
 * ID3v2.4 does; this factory then hands text frames (T***, COMM, USLT) over as their bytes,
 * since TagLib reads UTF-16 without a byte-order mark, and UTF-8 with a byte that is not valid,
 * as empty text. One instance serves every thread: it holds no state.
 */
TagLib::ID3v2::FrameFactory *TextKeepingFrameFactory();

/**
 * The fields and pictures of an ID3v2 tag read with TextKeepingFrameFactory(), named as
 * libavformat names them (TIT2 "title", TPE2 "album_artist", TXXX by its description, COMM by
 * its description or "comment", USLT "lyrics", other text frames by their ID). Text in Latin-1,
 * UTF-16 (with or without a byte-order mark) and UTF-8 comes out as UTF-8; invalid bytes become
 * U+FFFD and set `mended`. A numeric genre ("(17)", "17") is named from the ID3v1 list, and an
 * ID3v2.3 year with its TDAT day (and TIME) becomes one date, as libavformat gives them.
 */
ReadTag ReadId3v2Tag(const TagLib::ID3v2::Tag &tag, bool &mended);

} // namespace engine
