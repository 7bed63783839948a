// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tag_text.h"

namespace engine {

namespace {

// The length of the valid UTF-8 sequence at `text[at]`, or 0 when the bytes there are not one.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte, narrowed to refuse overlong forms,
    unsigned char high = 0xBF; // surrogates and code points past U+10FFFF
    // Leads from 0x80 to 0xC1 fall to the else and are refused: those are continuation bytes, or
    // C0 and C1, which could only begin overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 the second byte must be A0 or more, so the code point is at least U+0800; after
        // ED it stops at 9F, which keeps out the surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs a second byte of 90 or more (at least U+10000); F4 stops at 8F (at most
        // U+10FFFF).
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut short at the end is refused before any byte
    // past the end is read.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Latin-1 bytes are the code points U+0000 to U+00FF, so two bytes always suffice;
            // 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string ReplaceInvalidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Stepping one byte keeps a valid sequence that follows: "\xC3(" becomes U+FFFD, then
            // "(".
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

} // namespace engine
