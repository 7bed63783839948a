// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/tag_text.h"

#include "platform/utf8.h"

namespace engine {

using platform::AppendUtf8;
using platform::Utf8SequenceLength;

namespace {

// Whether UTF-16 text without a byte-order mark is plainly big-endian. A few CJK characters
// (U+4E00, U+5F00, ...) look like ASCII when their bytes are swapped, so it takes most of the text.
bool PlainlyBigEndian(std::string_view text)
{
    // An odd final byte is not counted as a unit.
    const std::size_t units = text.size() / 2;
    std::size_t asciiBigEndian = 0;
    for (std::size_t at = 0; at + 1 < text.size(); at += 2) {
        const auto first = static_cast<unsigned char>(text[at]);
        const auto second = static_cast<unsigned char>(text[at + 1]);
        // A zero second byte after a nonzero first is a character below U+0100 read little-endian,
        // so one such pair rules out big-endian.
        if (second == 0 && first != 0)
            return false; // below U+0100 read little-endian
        if (first == 0 && second >= 0x20 && second <= 0x7E)
            ++asciiBigEndian;
    }
    // "\0A\0B\0C" has 3 units that are all ASCII when read big-endian, so it returns true. "\0A"
    // alone returns false, because it has fewer than two.
    return asciiBigEndian >= 2 && asciiBigEndian * 2 > units;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        // Utf8SequenceLength gives 0 where no valid sequence starts. Empty text counts as valid.
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string out;
    // Two bytes per input byte is the most this can produce.
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Byte 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string UndeclaredTextToUtf8(std::string_view text)
{
    // Text that is valid UTF-8 is passed through unchanged; only text that is not gets the Latin-1
    // conversion.
    return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

std::string ReplaceInvalidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            // Each bad byte is replaced on its own and decoding resumes at the next byte, so three
            // stray bytes give three U+FFFD.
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
    // The byte-order mark is dropped from the output. Without one, PlainlyBigEndian decides the
    // order.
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
        // A high surrogate combines only with a following low surrogate. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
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
            // `mended` is only ever set here, never cleared, so the caller's starting value is
            // kept when nothing is mended.
            mended = true;
        } else {
            AppendUtf8(out, code);
        }
    }
    // Some writers end UTF-16 text with a single zero byte.
    if (at < text.size() && text[at] != '\0') {
        // A lone trailing zero byte is dropped without setting `mended`.
        AppendUtf8(out, Replacement);
        mended = true;
    }
    return out;
}

} // namespace engine
