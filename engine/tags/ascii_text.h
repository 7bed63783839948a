// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace engine {

/**
 * `text` with A to Z made lowercase and every other byte kept: file names, extensions and tag
 * keys compare this way whatever the locale, and UTF-8 sequences pass through whole.
 */
inline std::string AsciiLowercase(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

/** `text` with a to z made uppercase and every other byte kept. */
inline std::string AsciiUppercase(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

} // namespace engine
