// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ape_tag.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace engine {

namespace {

constexpr std::size_t FooterSize = 32;
constexpr std::uint32_t MaxTagSize = 16 * 1024 * 1024;

std::uint32_t Little32(const unsigned char *bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The items of a tag whose footer ends at `end`: their bytes, or empty when there is no footer.
std::string ItemBytes(std::ifstream &in, std::streamoff end, std::uint32_t &itemCount)
{
    unsigned char footer[FooterSize];
    if (end < static_cast<std::streamoff>(FooterSize) || !in.seekg(end - static_cast<std::streamoff>(FooterSize))
        || !in.read(reinterpret_cast<char *>(footer), FooterSize) || std::memcmp(footer, "APETAGEX", 8) != 0)
        return {};
    const std::uint32_t size = Little32(footer + 12); // the items and the footer, not the header
    itemCount = Little32(footer + 16);
    if (size < FooterSize || size > MaxTagSize || size > static_cast<std::uint64_t>(end))
        return {};
    std::string items(size - FooterSize, '\0');
    if (!in.seekg(end - static_cast<std::streamoff>(size))
        || !in.read(items.data(), static_cast<std::streamsize>(items.size())))
        return {};
    return items;
}

} // namespace

TagFields ReadApeTag(const std::filesystem::path &source)
{
    std::ifstream in(source, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff fileSize = in.tellg();
    std::uint32_t itemCount = 0;
    std::string items = ItemBytes(in, fileSize, itemCount);
    if (items.empty()) {
        in.clear();
        items = ItemBytes(in, fileSize - 128, itemCount); // before an ID3v1 tag
    }
    TagFields fields;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < itemCount && at + 8 < items.size(); ++i) {
        const auto *header = reinterpret_cast<const unsigned char *>(items.data() + at);
        const std::uint32_t valueSize = Little32(header);
        const std::uint32_t flags = Little32(header + 4);
        const std::size_t keyEnd = items.find('\0', at + 8);
        if (keyEnd == std::string::npos || valueSize > items.size() - keyEnd - 1)
            break; // damaged: keep what came before
        std::string key = items.substr(at + 8, keyEnd - at - 8);
        std::string value = items.substr(keyEnd + 1, valueSize);
        at = keyEnd + 1 + valueSize;
        if ((flags >> 1 & 3) != 0 || key.empty() || value.empty())
            continue; // binary or a link
        for (std::size_t nul; (nul = value.find('\0')) != std::string::npos;)
            value.replace(nul, 1, "; ");
        fields.push_back({std::move(key), std::move(value)});
    }
    return fields;
}

} // namespace engine
