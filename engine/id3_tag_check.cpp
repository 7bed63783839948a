// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/id3_tag_check.h"

#include <array>
#include <fstream>

namespace engine {

std::string Id3TagProblem(const std::filesystem::path &source, bool tagsRead)
{
    constexpr std::size_t HeaderSize = 10;
    std::array<unsigned char, HeaderSize> header{};
    std::ifstream in(source, std::ios::binary);
    // A file shorter than ten bytes, or one not starting with "ID3", has no tag and so no problem
    // to report.
    if (!in.read(reinterpret_cast<char *>(header.data()), HeaderSize) || header[0] != 'I' || header[1] != 'D'
        || header[2] != '3')
        return {};
    const bool sizeValid = (header[6] | header[7] | header[8] | header[9]) < 0x80; // four 7-bit bytes
    const unsigned long size
        = (static_cast<unsigned long>(header[6]) << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(source, error);
    // The version must be 2 to 4 and the size four 7-bit bytes; when the file's size cannot be
    // read, the check for a tag running past the end is skipped rather than reported.
    if (header[3] < 2 || header[3] > 4 || !sizeValid || (!error && HeaderSize + size > fileSize))
        return "its ID3v2 tag is damaged and was skipped";
    // The header is sound, yet libavformat read nothing from it.
    if (!tagsRead)
        return "its ID3v2 tag could not be read and was skipped";
    return {};
}

} // namespace engine
