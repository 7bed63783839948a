// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/read_only_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/** An ID3v2 tag at the start of a file, to be read in place of the bytes it stands for. */
struct ResynchronisedTag
{
    std::string bytes; // the tag with its unsynchronisation undone, its header saying so
    std::uint64_t replaces = 0; // how many bytes at the start of the file it stands for
};

/**
 * For a file that starts with an ID3v2.2 or 2.3 tag unsynchronised as a whole: the tag with each
 * 0xFF 0x00 made 0xFF again, its header's flag cleared and its size that of the bytes. libavformat
 * undoes such a tag's unsynchronisation frame by frame while it takes each frame's size as it
 * stands, which cuts a picture short and loses the frames after it; the tag read this way is
 * whole. Nothing for any other file, or a tag running past the end of the file.
 */
std::optional<ResynchronisedTag> ResynchronisedId3Tag(const platform::ReadOnlyFile &file);

/** ID3v2 bytes with their unsynchronisation undone: each 0xFF 0x00 made 0xFF again. */
std::string WithoutUnsynchronisation(std::string_view bytes);

} // namespace engine
