// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/id3v2_tag_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace engine {

namespace {

// Each text frame's body starts with this encoding byte, which marks UTF-8 in ID3v2.4.
constexpr char Utf8Encoding = 3;

struct FrameName
{
    const char *key;
    const char *frame;
};
constexpr FrameName TextFrames[] = {
    {"title", "TIT2"},    {"artist", "TPE1"},    {"album", "TALB"},    {"album_artist", "TPE2"},
    {"composer", "TCOM"}, {"date", "TDRC"},      {"genre", "TCON"},    {"track", "TRCK"},
    {"disc", "TPOS"},     {"copyright", "TCOP"}, {"grouping", "TIT1"}, {"compilation", "TCMP"},
};

// 28 bits in four bytes of seven, as ID3v2.4 stores sizes.
std::string SyncSafe(std::uint32_t size)
{
    // Seven bits per byte with the top bit clear: 300 becomes 00 00 02 2C, since 300 = 2 × 128 +
    // 44; bits above 28 are dropped.
    return {static_cast<char>(size >> 21 & 0x7F), static_cast<char>(size >> 14 & 0x7F),
            static_cast<char>(size >> 7 & 0x7F), static_cast<char>(size & 0x7F)};
}

std::string Frame(const char *id, const std::string &body)
{
    // A frame header is the 4-byte ID, the syncsafe size of the body alone (the ten header bytes
    // not counted), then two zero flag bytes.
    return id + SyncSafe(static_cast<std::uint32_t>(body.size())) + std::string(2, '\0') + body;
}

std::string FrameFor(const TagField &field)
{
    // Keys must match exactly; a key matching no entry goes to COMM, USLT or TXXX below.
    for (const FrameName &name : TextFrames) {
        if (field.key == name.key)
            return Frame(name.frame, Utf8Encoding + field.value);
    }
    // Language "und", an empty description, then the text.
    if (field.key == "comment")
        return Frame("COMM", Utf8Encoding + std::string("und") + '\0' + field.value);
    if (field.key == "lyrics")
        return Frame("USLT", Utf8Encoding + std::string("und") + '\0' + field.value);
    std::string description = field.key;
    // Only ReplayGain keys are upper-cased, so "replaygain_track_gain" becomes
    // "REPLAYGAIN_TRACK_GAIN"; any other key keeps its case in its TXXX description.
    if (description.starts_with("replaygain_"))
        std::transform(description.begin(), description.end(), description.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Frame("TXXX", Utf8Encoding + description + '\0' + field.value);
}

} // namespace

std::string Id3v24Tag(const TagFields &fields)
{
    std::string frames;
    for (const TagField &field : fields)
        frames += FrameFor(field);
    if (frames.empty())
        return {};
    // The header is "ID3", version 4, revision 0 and no flags, then the frames' syncsafe size;
    // with no fields there are no frames, and no header is written either.
    return std::string("ID3\x04\x00\x00", 6) + SyncSafe(static_cast<std::uint32_t>(frames.size())) + frames;
}

} // namespace engine
