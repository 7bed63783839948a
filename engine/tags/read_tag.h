// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tags/cover_picture.h"
#include "engine/tags/tag_field.h"

#include <vector>

namespace engine {

/** A picture a tag holds, and whether the tag calls it the front cover. */
struct TaggedPicture
{
    bool frontCover = false;
    CoverPicture picture;
};

/**
 * What one tag of a source holds: its text fields under the names libavformat gives them (the
 * names a result has always carried), values in UTF-8, and its pictures in the tag's order.
 */
struct ReadTag
{
    TagFields fields;
    std::vector<TaggedPicture> pictures;
    /**
     * libavformat reads this tag too (Vorbis comments, MP4 items, ...): a value TagLib could not
     * decode (UTF-8 with invalid bytes, which it leaves out or gives empty) may be taken from
     * libavformat's bytes of it.
     */
    bool alsoReadByLibavformat = false;
};

} // namespace engine
