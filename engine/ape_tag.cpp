// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ape_tag.h"

#include "engine/ape_tag_span.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace engine {

TagFields ReadApeTag(const std::filesystem::path &source)
{
    // The file is opened at its end, so tellg gives the file size that FindApeTag needs.
    std::ifstream in(source, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    const ReadBytesAt read = StreamReader(in);
    const std::optional<ApeTagSpan> span = FindApeTag(fileSize, read);
    if (!span)
        return {};
    std::string items(span->itemsSize, '\0');
    // A short read of the items area gives no fields at all.
    if (read(span->itemsOffset, items.data(), items.size()) != static_cast<std::int64_t>(items.size()))
        return {};
    TagFields fields;
    std::size_t at = 0;
    // Each item is an 8-byte header (little-endian value size, then flags), a NUL-ended key, and
    // the value. The loop stops after itemCount items or when 8 bytes or fewer remain.
    for (std::uint32_t i = 0; i < span->itemCount && at + 8 < items.size(); ++i) {
        const auto *header = reinterpret_cast<const unsigned char *>(items.data() + at);
        const std::uint32_t valueSize = LittleEndian32(header);
        const std::uint32_t flags = LittleEndian32(header + 4);
        const std::size_t keyEnd = items.find('\0', at + 8);
        // The size test subtracts instead of adding, so a huge valueSize cannot overflow. Since
        // keyEnd is inside the string, the subtraction cannot go below zero.
        if (keyEnd == std::string::npos || valueSize > items.size() - keyEnd - 1)
            break; // damaged: keep what came before
        std::string key = items.substr(at + 8, keyEnd - at - 8);
        std::string value = items.substr(keyEnd + 1, valueSize);
        at = keyEnd + 1 + valueSize;
        // Bits 1 and 2 of the flags give the item's type, and any nonzero type is skipped. Empty
        // keys and empty values are skipped too.
        if ((flags >> 1 & 3) != 0 || key.empty() || value.empty())
            continue; // binary or a link
        // For example, "Rock\0Pop" becomes "Rock; Pop".
        for (std::size_t nul; (nul = value.find('\0')) != std::string::npos;)
            value.replace(nul, 1, "; ");
        fields.push_back({std::move(key), std::move(value)});
    }
    return fields;
}

} // namespace engine
