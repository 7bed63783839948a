// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {

/** Appends a code point (at most U+10FFFF, no surrogate) to UTF-8 text. */
inline void AppendUtf8(std::string &text, char32_t codePoint)
{
    // The branch is chosen by how many bits the value needs: up to 7, 11, 16 or 21 bits give 1, 2,
    // 3 or 4 bytes.
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // For U+00E9 this gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        // For U+1F600 this gives the bytes F0 9F 98 80.
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace platform
