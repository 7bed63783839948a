// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/** A code point read from UTF-8 and the bytes it took; 0 bytes when no valid sequence starts there. */
struct Utf8Character
{
    char32_t codePoint = 0;
    std::size_t length = 0;
};

/**
 * The character starting at `text[at]` (at < text.size()): only a valid sequence counts, in its
 * shortest form, no surrogate and at most U+10FFFF.
 */
Utf8Character DecodeUtf8(std::string_view text, std::size_t at);

/** The bytes of the valid UTF-8 sequence at `text[at]`; 0 when none starts there. */
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    return DecodeUtf8(text, at).length;
}

/** U+0080 to U+009F: a terminal may take U+009B for the start of a command, and FAT refuses them in names. */
constexpr bool IsC1Control(char32_t codePoint)
{
    return codePoint >= 0x80 && codePoint <= 0x9F;
}

/** Appends a code point (at most U+10FFFF, no surrogate) to UTF-8 text. */
inline void AppendUtf8(std::string &text, char32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace platform
