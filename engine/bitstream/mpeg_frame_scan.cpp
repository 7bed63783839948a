// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/mpeg_frame_scan.h"

#include "engine/bitstream/ape_tag_span.h"
#include "engine/bitstream/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace engine {

namespace {

struct FrameHeader
{
    int version = 0; // 1 for MPEG 1, 2 for MPEG 2 and 2.5
    int layer = 0; // 1 to 3
    int sampleRate = 0;
    int samples = 0; // per frame
    int length = 0; // bytes, header included; 0 for a free-format frame whose length is not known yet
    int padding = 0; // bytes
    bool mono = false;
    bool freeFormat = false;
};

// The longest free-format frame looked for: 640 kbit/s at 8 kHz in MPEG 2.5 layer III, with room.
constexpr int MaxFreeFormatLength = 8192;

// Whether `b` starts a frame of the same kind as the free-format frame `first`: the same version,
// layer and sample rate, and no bit rate either.
bool SameFreeFormatStream(const unsigned char *first, const unsigned char *b)
{
    return b[0] == 0xFF && (b[1] & 0xFE) == (first[1] & 0xFE) && (b[2] & 0xFC) == (first[2] & 0xFC);
}

// The frame header at `b`. `freeFormatLength` is the length without padding of the stream's
// free-format frames when it is known.
std::optional<FrameHeader> ParseHeader(const unsigned char *b, int freeFormatLength = 0)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (b[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layerBits = (b[1] >> 1) & 3; // 1: III, 2: II, 3: I
    const int bitRateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    static const int bitRates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384}, // MPEG 1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, // MPEG 1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}, // MPEG 2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}, // MPEG 2 layers II, III
    };
    static const int rates[3] = {44100, 48000, 32000};

    FrameHeader header;
    header.version = versionBits == 3 ? 1 : 2;
    header.layer = 4 - layerBits;
    header.sampleRate = rates[rateIndex] >> (versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2);
    const int table = header.version == 1 ? header.layer - 1 : (header.layer == 1 ? 3 : 4);
    const int bitRate = bitRates[table][bitRateIndex] * 1000;
    const int padding = (b[2] >> 1) & 1;
    header.mono = (b[3] >> 6) == 3;
    header.freeFormat = bitRateIndex == 0;
    header.padding = header.layer == 1 ? 4 * padding : padding;
    if (header.layer == 1) {
        header.samples = 384;
        header.length = (12 * bitRate / header.sampleRate + padding) * 4;
    } else if (header.layer == 2 || header.version == 1) {
        header.samples = 1152;
        header.length = 144 * bitRate / header.sampleRate + padding;
    } else {
        header.samples = 576;
        header.length = 72 * bitRate / header.sampleRate + padding;
    }
    if (header.freeFormat)
        header.length = freeFormatLength > 0 ? freeFormatLength + header.padding : 0;
    return header;
}

// A window on the file: the bytes from `start` on, read in blocks as the scan moves forward.
class FileWindow
{
public:
    FileWindow(std::uint64_t size, const ReadBytesAt &read)
        : size_(size)
        , read_(read)
    { }

    std::uint64_t size() const { return size_; }
    bool failed() const { return failed_; }

    // `count` bytes at `position`, or nullptr when the file ends before them.
    const unsigned char *at(std::uint64_t position, std::size_t count)
    {
        if (position + count > size_ || failed_)
            return nullptr;
        if (position < start_ || position + count > start_ + bytes_.size()) {
            bytes_.resize(std::min<std::uint64_t>(std::max<std::size_t>(BlockSize, count), size_ - position));
            start_ = position;
            std::size_t filled = 0;
            while (filled < bytes_.size()) {
                const std::int64_t read = read_(position + filled, bytes_.data() + filled, bytes_.size() - filled);
                if (read <= 0) {
                    // The file is shorter than it was, or cannot be read: the count cannot be trusted.
                    failed_ = true;
                    bytes_.clear();
                    return nullptr;
                }
                filled += static_cast<std::size_t>(read);
            }
        }
        return bytes_.data() + (position - start_);
    }

private:
    static constexpr std::size_t BlockSize = 256 * 1024;
    std::uint64_t size_ = 0;
    const ReadBytesAt &read_;
    std::uint64_t start_ = 0;
    std::vector<unsigned char> bytes_;
    bool failed_ = false;
};

// The Xing/Info header of a frame, when it has one: the frame count it declares (0 when it
// declares none) and the LAME encoder delay and padding.
struct GaplessHeader
{
    std::int64_t frames = 0;
    int delay = 0;
    int padding = 0;
};

std::optional<GaplessHeader> ReadGaplessHeader(const unsigned char *frame, const FrameHeader &header)
{
    if (header.layer != 3)
        return std::nullopt;
    const int sideInfo = header.version == 1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
    const int xing = 4 + sideInfo;
    if (xing + 8 > header.length
        || (std::memcmp(frame + xing, "Xing", 4) != 0 && std::memcmp(frame + xing, "Info", 4) != 0))
        return std::nullopt;
    GaplessHeader gapless;
    const std::uint32_t flags = BigEndian32(frame + xing + 4);
    int position = xing + 8;
    if (flags & 1) {
        if (position + 4 > header.length)
            return gapless;
        gapless.frames = BigEndian32(frame + position);
        position += 4;
    }
    position += (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    // The LAME tag: a 9-byte encoder name, 12 bytes of other fields, then 12 bits of delay and 12 of padding.
    if (position + 24 <= header.length) {
        const unsigned char *lame = frame + position;
        if (std::memcmp(lame, "LAME", 4) == 0 || std::memcmp(lame, "Lavc", 4) == 0
            || std::memcmp(lame, "Lavf", 4) == 0) {
            gapless.delay = (lame[21] << 4) | (lame[22] >> 4);
            gapless.padding = ((lame[22] & 0x0F) << 8) | lame[23];
        }
    }
    return gapless;
}

std::uint64_t Id3v2Size(FileWindow &file)
{
    const unsigned char *tag = file.at(0, Id3v2HeaderSize);
    return tag ? Id3v2TagLength(tag) : 0;
}

// The length without padding of the free-format frame at `position`: the distance to the next
// frame of its stream; 0 when none follows within reach.
int FreeFormatLength(FileWindow &file, std::uint64_t position, const FrameHeader &header)
{
    const unsigned char *first = file.at(position, 4);
    const std::uint64_t end = std::min<std::uint64_t>(file.size(), position + MaxFreeFormatLength + 4);
    const std::array<unsigned char, 4> start{first[0], first[1], first[2], first[3]};
    for (std::uint64_t next = position + 4; next + 4 <= end; ++next) {
        const unsigned char *bytes = file.at(next, 4);
        if (bytes && SameFreeFormatStream(start.data(), bytes))
            return static_cast<int>(next - position) - header.padding;
    }
    return 0;
}

} // namespace

ReadBytesAt StreamReader(std::istream &in)
{
    return [&in](std::uint64_t offset, void *data, std::size_t count) -> std::int64_t {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char *>(data), static_cast<std::streamsize>(count));
        return in.bad() ? -1 : in.gcount();
    };
}

MpegFrameScan ScanMpegFrames(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::uint64_t size = in.good() ? static_cast<std::uint64_t>(in.tellg()) : 0;
    return ScanMpegFrames(size, StreamReader(in));
}

MpegFrameScan ScanMpegFrames(std::uint64_t size, const ReadBytesAt &read)
{
    // The audio ends where an APEv2 tag begins: its items (a cover) may hold bytes that look like frames.
    if (const std::optional<ApeTagSpan> ape = FindApeTag(size, read))
        size = ape->offset;
    FileWindow file(size, read);
    MpegFrameScan scan;
    std::optional<FrameHeader> previous;
    std::optional<GaplessHeader> gapless;
    std::uint64_t expectedNext = 0;
    std::uint64_t position = Id3v2Size(file);
    int firstRate = 0;
    int freeFormatLength = 0;

    while (const unsigned char *bytes = file.at(position, 4)) {
        std::optional<FrameHeader> header = ParseHeader(bytes, freeFormatLength);
        if (header && header->freeFormat && header->length == 0) {
            if (const int length = FreeFormatLength(file, position, *header); length > 0) {
                freeFormatLength = length;
                header = ParseHeader(file.at(position, 4), freeFormatLength);
            } else {
                header.reset();
            }
        }
        if (!header) {
            ++position;
            continue;
        }
        const bool continuesStream = previous && position == expectedNext && header->version == previous->version
            && header->layer == previous->layer && header->sampleRate == previous->sampleRate;
        const unsigned char *frame = file.at(position, static_cast<std::size_t>(header->length));
        if (!frame) {
            // A frame that runs past the end right where the stream's next frame belongs was cut short.
            scan.truncated = scan.truncated || continuesStream;
            ++position;
            continue;
        }
        // A frame counts when it goes on the stream, or when another frame (or the end) follows it.
        const std::uint64_t next = position + static_cast<std::uint64_t>(header->length);
        const unsigned char *following = file.at(next, 4);
        if (!continuesStream && following && !ParseHeader(following, freeFormatLength)) {
            ++position;
            continue;
        }
        if (scan.frames == 0 && !gapless && (gapless = ReadGaplessHeader(frame, *header))) {
            // The header frame carries no sound.
        } else {
            if (firstRate == 0)
                firstRate = scan.sampleRate = header->sampleRate;
            if (previous && position > expectedNext)
                scan.skippedBytes += position - expectedNext;
            ++scan.frames;
            scan.seconds += static_cast<double>(header->samples) / header->sampleRate;
            scan.freeFormat = scan.freeFormat || header->freeFormat;
        }
        previous = header;
        expectedNext = next;
        position = next;
    }

    // What follows the last frame: nothing, or a tag, in a whole file; part of a frame in a cut one.
    if (const std::uint64_t rest = file.size() - std::min(expectedNext, file.size()); rest == 0) {
        scan.endsCleanly = scan.frames > 0;
    } else if (const unsigned char *after = file.at(expectedNext, std::min<std::uint64_t>(rest, 8))) {
        const auto startsWith = [&](const char *tag) {
            return rest >= std::strlen(tag) && std::memcmp(after, tag, std::strlen(tag)) == 0;
        };
        scan.endsCleanly = startsWith("TAG") || startsWith("APETAGEX") || startsWith("LYRICSBE") || startsWith("ID3");
    }
    if (gapless) {
        if (firstRate != 0)
            scan.seconds -= static_cast<double>(gapless->delay + gapless->padding) / firstRate;
        scan.declaredFrames = gapless->frames;
    }
    scan.unreadable = file.failed();
    return scan;
}

} // namespace engine
