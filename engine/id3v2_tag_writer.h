// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tag_field.h"

#include <string>

namespace engine {

/**
 * An ID3v2.4 tag holding `fields` as text in UTF-8: the common fields in their own frames (TIT2,
 * TPE1, TALB, TPE2, TCOM, TDRC, TCON, TRCK, TPOS, TCOP, TIT1, TCMP; the comment in COMM, lyrics in
 * USLT), ReplayGain values in TXXX frames named in upper case, any other field in a TXXX frame
 * under its name. Text frames only; empty when there are no fields.
 */
std::string Id3v24Tag(const TagFields &fields);

} // namespace engine
