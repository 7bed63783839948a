// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/utf8.h"

namespace platform {

// Returns an empty result, with length 0, for every failure, so a caller can test the length
// alone. A lone ASCII byte is its own one-byte result.
Utf8Character DecodeUtf8(std::string_view text, std::size_t at)
{
    // Bytes are cast to unsigned char so that bytes of 0x80 and above compare as values and are
    // not taken as negative chars.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t lowest = 0;
    // A continuation byte (10xxxxxx) or a lead of 0xF8 and above matches no branch and falls
    // through to the empty result.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        lowest = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is refused.
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {};
        // Each continuation byte adds six bits. For E2 82 AC, the lead gives 0x2, then 0x82, then
        // 0x20AC.
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // The lowest bound refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    return {codePoint, length};
}

} // namespace platform
