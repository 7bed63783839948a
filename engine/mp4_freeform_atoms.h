// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/tag_field.h"

#include <string>

namespace engine {

/**
 * Adds each field as an iTunes free-form atom (----, mean "com.apple.iTunes", name = the field's
 * name, UTF-8 data) at the end of the ilst in `moov`, the bytes of an MP4 file's moov atom, and
 * grows the sizes of ilst and of the atoms around it. libavformat's MP4 muxer writes only the
 * atoms it knows. The moov must come after the media data, as the muxer writes it, so that no
 * chunk offset moves. False, with `moov` unchanged, when it holds no moov/udta/meta/ilst.
 */
bool AddFreeformAtoms(std::string &moov, const TagFields &fields);

} // namespace engine
