// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <taglib/tbytevector.h>

namespace engine {

/**
 * An ID3v2 tag (its header and body, as a file holds it) with what TagLib 1.13 misreads taken
 * out, the frames themselves unchanged: the unsynchronisation of a whole ID3v2.2 or 2.3 tag
 * undone, an extended header left out (TagLib skips an ID3v2.3 one by a wrong length and then
 * reads an ID3v2.4 one's length less of frames), and frames of no bytes left out (TagLib stops at
 * one, losing every frame after it), and ID3v2.4 frame sizes written as plain numbers (as iTunes
 * writes them) made 28-bit numbers. What follows the last frame that can be walked stays as it
 * is; a tag that needs none of this comes back as it was.
 */
TagLib::ByteVector PlainId3v2Tag(const TagLib::ByteVector &tag);

} // namespace engine
