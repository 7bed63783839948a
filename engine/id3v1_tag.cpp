// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/id3v1_tag.h"

#include <array>
#include <fstream>
#include <string_view>

namespace engine {

TagFields ReadId3v1Text(const std::filesystem::path &source)
{
    constexpr std::streamoff TagSize = 128;
    std::array<char, TagSize> tag{};
    std::ifstream in(source, std::ios::binary);
    // A file shorter than 128 bytes fails the seek, and so has no tag.
    if (!in.seekg(-TagSize, std::ios::end) || !in.read(tag.data(), TagSize) || std::string_view(tag.data(), 3) != "TAG")
        return {};
    struct Field
    {
        const char *key;
        std::size_t offset;
        std::size_t size;
    };
    // The byte ranges are title 3–32, artist 33–62, album 63–92, year 93–96 and comment 97–126;
    // byte 127 is the genre.
    static constexpr Field fields[] = {
        {"title", 3, 30}, {"artist", 33, 30}, {"album", 63, 30}, {"date", 93, 4}, {"comment", 97, 30},
    };
    TagFields text;
    for (const Field &field : fields) {
        std::string_view value(tag.data() + field.offset, field.size);
        value = value.substr(0, value.find('\0'));
        // An all-space value gives npos from find_last_not_of, and npos + 1 wraps to 0, so the
        // value empties and is left out.
        value = value.substr(0, value.find_last_not_of(' ') + 1);
        if (!value.empty())
            text.push_back({field.key, std::string(value)});
    }
    // ID3v1.1 keeps a track number in the comment's last byte, after a NUL.
    if (tag[125] == '\0' && tag[126] != '\0')
        text.push_back({"track", std::to_string(static_cast<unsigned char>(tag[126]))});
    constexpr unsigned char LastKnownGenre = 191;
    // A genre byte above 191 names no genre and adds nothing; a known one adds an empty value for
    // libavformat to fill.
    if (static_cast<unsigned char>(tag[127]) <= LastKnownGenre)
        text.push_back({"genre", {}});
    return text;
}

} // namespace engine
