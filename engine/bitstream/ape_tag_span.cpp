// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/ape_tag_span.h"

#include "engine/bitstream/byte_order.h"

#include <cstring>

namespace engine {

namespace {

constexpr std::uint64_t FooterSize = 32; // a header, when present, has the same size
constexpr std::uint64_t Id3v1Size = 128;
constexpr std::uint32_t MaxTagSize = 16 * 1024 * 1024;
// Bit 31 of the footer's flags field.
constexpr std::uint32_t HasHeader = 1u << 31;

// The tag whose footer ends at `end`.
std::optional<ApeTagSpan> TagEndingAt(std::uint64_t end, const ReadBytesAt &read)
{
    unsigned char footer[FooterSize];
    if (end < FooterSize || read(end - FooterSize, footer, FooterSize) != static_cast<std::int64_t>(FooterSize)
        || std::memcmp(footer, "APETAGEX", 8) != 0)
        return std::nullopt;
    // Example: an item size of 132 with the header flag, ending at 10000, gives items at 9868, the
    // tag at 9836 spanning 164 bytes, and itemsSize 100.
    const std::uint32_t size = LittleEndian32(footer + 12); // the items and the footer, not the header
    const std::uint64_t header = (LittleEndian32(footer + 20) & HasHeader) ? FooterSize : 0;
    // The size must at least cover the footer, stay under 16 MiB, and fit, with any header, before
    // `end`.
    if (size < FooterSize || size > MaxTagSize || size + header > end)
        return std::nullopt;
    ApeTagSpan span;
    span.itemsOffset = end - size;
    span.offset = span.itemsOffset - header;
    span.size = size + header;
    span.itemsSize = size - FooterSize;
    span.itemCount = LittleEndian32(footer + 16);
    return span;
}

} // namespace

// A tag is looked for at the very end of the file, or else just before a 128-byte ID3v1 tag marked
// "TAG".
std::optional<ApeTagSpan> FindApeTag(std::uint64_t size, const ReadBytesAt &read)
{
    if (std::optional<ApeTagSpan> span = TagEndingAt(size, read))
        return span;
    if (size < Id3v1Size)
        return std::nullopt;
    unsigned char id3v1[3];
    if (read(size - Id3v1Size, id3v1, 3) != 3 || std::memcmp(id3v1, "TAG", 3) != 0)
        return std::nullopt;
    return TagEndingAt(size - Id3v1Size, read);
}

} // namespace engine
