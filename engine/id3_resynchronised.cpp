// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/id3_resynchronised.h"

#include <array>

namespace engine {

std::string WithoutUnsynchronisation(std::string_view bytes)
{
    // Unsynchronisation put a 0x00 after every 0xFF that a 0x00 or a frame sync's 0b111 followed.
    std::string kept;
    kept.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        kept += bytes[i];
        // Each 0xFF followed by 0x00 keeps the 0xFF and skips the 0x00, so FF 00 E0 becomes FF E0
        // and FF 00 00 becomes FF 00, since only the first zero is skipped; a lone 0xFF at the end
        // is kept.
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return kept;
}

std::optional<ResynchronisedTag> ResynchronisedId3Tag(const platform::ReadOnlyFile &file)
{
    constexpr std::size_t HeaderSize = 10;
    constexpr unsigned char Unsynchronised = 0x80;
    std::array<unsigned char, HeaderSize> header{};
    // Only a version 2 or 3 tag whose header flags unsynchronisation of the whole tag, and whose
    // size is four 7-bit bytes, qualifies; a version 4 tag or a short read gives nothing.
    if (file.readAt(0, header.data(), HeaderSize) != HeaderSize || header[0] != 'I' || header[1] != 'D'
        || header[2] != '3' || (header[3] != 2 && header[3] != 3) || !(header[5] & Unsynchronised)
        || (header[6] | header[7] | header[8] | header[9]) >= 0x80)
        return std::nullopt;
    // The size is syncsafe, seven bits from each byte: bytes 00 00 02 01 give 2 << 7 | 1 = 257
    // bytes after the header.
    const std::uint64_t size = (std::uint64_t{header[6]} << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
    if (HeaderSize + size > file.size())
        return std::nullopt;
    std::string body(size, '\0');
    if (file.readAt(HeaderSize, body.data(), body.size()) != static_cast<std::int64_t>(body.size()))
        return std::nullopt;

    const std::string kept = WithoutUnsynchronisation(body);
    // The flag is cleared and the size rewritten from the kept bytes, which are never more than
    // the body, so they still fit in 28 bits.
    header[5] &= static_cast<unsigned char>(~Unsynchronised);
    for (int byte = 0; byte < 4; ++byte)
        header[9 - byte] = static_cast<unsigned char>((kept.size() >> (7 * byte)) & 0x7F);
    ResynchronisedTag tag;
    tag.bytes.assign(reinterpret_cast<const char *>(header.data()), HeaderSize);
    tag.bytes += kept;
    // The header plus the original body, so a reader substitutes the tag's bytes for exactly that
    // many bytes at the start of the file.
    tag.replaces = HeaderSize + size;
    return tag;
}

} // namespace engine
