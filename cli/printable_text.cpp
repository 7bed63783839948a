// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/printable_text.h"

#include "engine/tags/tag_text.h"

#include <cstdio>

namespace cli {

namespace {

// The length of the valid UTF-8 sequence of two or more bytes at `at`; 0 when none starts there.
std::size_t MultibyteSequenceAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF                      ? 3
        : lead >= 0xF0 && lead <= 0xF4                      ? 4
                                                            : 0;
    return length != 0 && at + length <= text.size() && engine::IsValidUtf8(text.substr(at, length)) ? length : 0;
}

// U+2028 and U+2029 end a line in some terminals and viewers; U+202A to U+202E and U+2066 to
// U+2069 reorder what follows them on screen, so a name could show as another.
bool IsLayoutControl(std::string_view sequence, unsigned &codePoint)
{
    if (sequence.size() != 3)
        return false;
    codePoint = (static_cast<unsigned char>(sequence[0]) & 0x0Fu) << 12
        | (static_cast<unsigned char>(sequence[1]) & 0x3Fu) << 6 | (static_cast<unsigned char>(sequence[2]) & 0x3Fu);
    return (codePoint >= 0x2028 && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

void AppendEscape(std::string &out, const char *format, unsigned value)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

} // namespace

std::string PrintableText(std::string_view text)
{
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\' || byte == '\t' || byte == '\n' || byte == '\r') {
            printable += byte == '\\' ? "\\\\" : byte == '\t' ? "\\t" : byte == '\n' ? "\\n" : "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(printable, "\\x%02x", byte);
        } else if (byte >= 0x80) {
            const std::size_t length = MultibyteSequenceAt(text, i);
            unsigned codePoint = 0;
            if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                // U+0080 to U+009F: a terminal may take U+009B as the start of a command.
                AppendEscape(printable, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            } else if (IsLayoutControl(text.substr(i, length), codePoint)) {
                AppendEscape(printable, "\\u%04x", codePoint);
            } else if (length != 0) {
                printable.append(text.substr(i, length));
            } else if (byte <= 0x9F) {
                // A byte that is no UTF-8, which an 8-bit terminal takes for a C1 control character.
                AppendEscape(printable, "\\x%02x", byte);
            } else {
                printable += text[i];
            }
            if (length != 0)
                i += length - 1;
        } else {
            printable += text[i];
        }
    }
    return printable;
}

} // namespace cli
