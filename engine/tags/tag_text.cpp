// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/tag_text.h"

#include "platform/utf8_append.h"

namespace engine {

using platform::AppendUtf8;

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
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

// Whether UTF-16 text without a byte-order mark is plainly big-endian. A few CJK characters
// (U+4E00, U+5F00, ...) look like ASCII when their bytes are swapped, so it takes most of the text.
bool PlainlyBigEndian(std::string_view text)
{
    const std::size_t units = text.size() / 2;
    std::size_t asciiBigEndian = 0;
    for (std::size_t at = 0; at + 1 < text.size(); at += 2) {
        const auto first = static_cast<unsigned char>(text[at]);
        const auto second = static_cast<unsigned char>(text[at + 1]);
        if (second == 0 && first != 0)
            return false; // below U+0100 read little-endian
        if (first == 0 && second >= 0x20 && second <= 0x7E)
            ++asciiBigEndian;
    }
    return asciiBigEndian >= 2 && asciiBigEndian * 2 > units;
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
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string UndeclaredTextToUtf8(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

std::string ReplaceInvalidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view text, bool &mended)
{
    constexpr char32_t Replacement = 0xFFFD;
    bool bigEndian = false;
    if (text.starts_with("\xFE\xFF")) {
        bigEndian = true;
        text.remove_prefix(2);
    } else if (text.starts_with("\xFF\xFE")) {
        text.remove_prefix(2);
    } else {
        bigEndian = PlainlyBigEndian(text);
    }
    const auto unit = [&](std::size_t at) -> char32_t {
        const auto first = static_cast<unsigned char>(text[at]);
        const auto second = static_cast<unsigned char>(text[at + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    out.reserve(text.size() * 3 / 2);
    std::size_t at = 0;
    for (; at + 1 < text.size(); at += 2) {
        const char32_t code = unit(at);
        if (code >= 0xD800 && code <= 0xDBFF && at + 3 < text.size()) {
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF) {
            AppendUtf8(out, Replacement);
            mended = true;
        } else {
            AppendUtf8(out, code);
        }
    }
    // Some writers end UTF-16 text with a single zero byte.
    if (at < text.size() && text[at] != '\0') {
        AppendUtf8(out, Replacement);
        mended = true;
    }
    return out;
}

} // namespace engine
