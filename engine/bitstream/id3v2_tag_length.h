// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

/** The bytes of an ID3v2 header: "ID3", version, revision, flags and the size in four 7-bit bytes. */
inline constexpr std::uint64_t Id3v2HeaderSize = 10;

/**
 * The length of the ID3v2 tag whose first ten bytes are `header`: the header, the frames and the
 * footer when its flag says it has one; what follows starts behind it. 0 when the bytes start no
 * tag: no "ID3", a version or revision byte of 0xFF, or a size byte with its high bit set (which
 * FFmpeg does not take for a tag either, so the frame scan and the decoder agree where audio starts).
 */
std::uint64_t Id3v2TagLength(const unsigned char *header);

} // namespace engine
