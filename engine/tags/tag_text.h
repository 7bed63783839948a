// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace engine {

/** True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). */
bool IsValidUtf8(std::string_view text);

/** Each byte of `text` read as an ISO-8859-1 character, in UTF-8. */
std::string Latin1ToUtf8(std::string_view text);

/** Text that declares no encoding (RIFF INFO, AIFF chunks): as UTF-8 when it is valid UTF-8, else as Latin-1. */
std::string UndeclaredTextToUtf8(std::string_view text);

/** `text` with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD. */
std::string ReplaceInvalidUtf8(std::string_view text);

/**
 * UTF-16 `text` in UTF-8. A leading byte-order mark gives the order. Without one the text is read
 * little-endian, as the common taggers read it, unless it is plainly big-endian: read that way at
 * least two and more than half of its units are printable ASCII, and read little-endian none is
 * below U+0100. A unit that pairs with nothing, and an odd last byte that is not zero, become
 * U+FFFD and set `mended`.
 */
std::string Utf16ToUtf8(std::string_view text, bool &mended);

} // namespace engine
