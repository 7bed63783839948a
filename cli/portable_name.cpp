// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/portable_name.h"

#include "engine/tags/ascii_text.h"
#include "engine/tags/tag_text.h"
#include "platform/name_refusing_file_system.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-16 units of the character whose UTF-8 form starts with `lead`: two for one past U+FFFF.
std::size_t Utf16Units(char lead)
{
    return static_cast<unsigned char>(lead) >= 0xF0 ? 2 : 1;
}

// Where the character that starts at `i` ends: a lead byte takes the continuation bytes after it.
// A continuation byte that starts the text (a name that is no UTF-8) is a character of its own, so
// that a name of such bytes alone is still counted and cut.
std::size_t CharacterEnd(std::string_view text, std::size_t i)
{
    std::size_t end = i + 1;
    if (!IsContinuationByte(text[i]))
        while (end < text.size() && IsContinuationByte(text[end]))
            ++end;
    return end;
}

void DropTrailingDotsAndSpaces(std::string &name)
{
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

bool IsReservedDeviceName(std::string_view stem)
{
    const std::string upper = engine::AsciiUppercase(stem);
    constexpr std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end())
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1'
        && upper[3] <= '9';
}

} // namespace

std::size_t Utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); i = CharacterEnd(text, i))
        units += Utf16Units(text[i]);
    return units;
}

std::string_view CutToFit(std::string_view text, std::size_t units, std::size_t bytes)
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); i = CharacterEnd(text, i)) {
        if (used + Utf16Units(text[i]) > units || CharacterEnd(text, i) > bytes)
            return text.substr(0, i);
        used += Utf16Units(text[i]);
    }
    return text;
}

std::string PortableName(std::string_view raw, std::size_t maxBytes)
{
    // FAT, exFAT and NTFS hold UTF-16 names: bytes that are no UTF-8 are read as the Latin-1 they
    // most often are in old libraries.
    const std::string name = engine::IsValidUtf8(raw) ? std::string(raw) : engine::Latin1ToUtf8(raw);
    std::string portable;
    portable.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // C0 and C1 control characters, DEL, refused ones.
        const platform::Utf8Character character = platform::DecodeUtf8(name, i);
        const bool c1 = character.length != 0 && platform::IsC1Control(character.codePoint);
        if (c1)
            i += character.length - 1;
        portable
            += c < 0x20 || c == 0x7F || c1 || platform::RefusedNameCharacters.find(name[i]) != std::string_view::npos
            ? '_'
            : name[i];
    }
    DropTrailingDotsAndSpaces(portable);

    // A device name is reserved whatever follows its first dot ("nul.tar.gz" too).
    const std::size_t firstDot = portable.find('.');
    if (IsReservedDeviceName(std::string_view(portable).substr(0, firstDot)))
        portable.insert(firstDot == std::string::npos ? portable.size() : firstDot, "_");

    if (Utf16Length(portable) > MaxUtf16Units || portable.size() > maxBytes) {
        const std::size_t lastDot = portable.rfind('.');
        const std::string extension = lastDot != std::string::npos && lastDot > 0
                && Utf16Length(std::string_view(portable).substr(lastDot)) < MaxUtf16Units / 2
                && portable.size() - lastDot < maxBytes / 2
            ? portable.substr(lastDot)
            : std::string();
        std::string stem(CutToFit(portable, MaxUtf16Units - Utf16Length(extension), maxBytes - extension.size()));
        DropTrailingDotsAndSpaces(stem);
        portable = stem + extension;
    }
    if (portable.empty())
        portable = "_";
    return portable;
}

} // namespace cli
