// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/printable_text.h"

#include "platform/utf8.h"

#include <cstdio>

namespace cli {

namespace {

// U+2028 and U+2029 end a line in some terminals and viewers; U+202A to U+202E and U+2066 to
// U+2069 reorder what follows them on screen, so a name could show as another.
bool IsLayoutControl(char32_t codePoint)
{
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
            const auto [codePoint, length] = platform::DecodeUtf8(text, i);
            if (length != 0 && (platform::IsC1Control(codePoint) || IsLayoutControl(codePoint))) {
                AppendEscape(printable, "\\u%04x", static_cast<unsigned>(codePoint));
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
