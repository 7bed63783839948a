#include "convert/mpeg_audio_scan.h"

#include "base/file_utilities.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {
enum class Version { Mpeg1, Mpeg2, Mpeg25 };

struct FrameHeader
{
    Version version = Version::Mpeg1;
    int layer = 0;
    int sampleRate = 0;
    int length = 0;  // bytes, header included
    int samples = 0; // per channel
    bool mono = false;
};

// kbit/s by bitrate index; index 0 (free format) and 15 are not accepted.
constexpr std::array<std::array<int, 15>, 5> BitrateTable{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2/2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2/2.5 layers II, III
}};
constexpr std::array<int, 3> Mpeg1Rates{44100, 48000, 32000};

std::optional<FrameHeader> ParseHeader(const uchar *p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3
        || (p[3] & 3) == 2)
        return std::nullopt;

    FrameHeader header;
    header.version = versionBits == 3 ? Version::Mpeg1 : versionBits == 2 ? Version::Mpeg2 : Version::Mpeg25;
    header.layer = 4 - layerBits;
    const int divisor = header.version == Version::Mpeg1 ? 1 : header.version == Version::Mpeg2 ? 2 : 4;
    header.sampleRate = Mpeg1Rates[rateIndex] / divisor;
    const bool mpeg1 = header.version == Version::Mpeg1;
    const int table = mpeg1 ? header.layer - 1 : (header.layer == 1 ? 3 : 4);
    const int bitrate = BitrateTable[table][bitrateIndex] * 1000;
    const int padding = (p[2] >> 1) & 1;
    if (header.layer == 1) {
        header.samples = 384;
        header.length = (12 * bitrate / header.sampleRate + padding) * 4;
    } else {
        header.samples = (header.layer == 3 && !mpeg1) ? 576 : 1152;
        header.length = header.samples / 8 * bitrate / header.sampleRate + padding;
    }
    header.mono = (p[3] >> 6) == 3;
    return header;
}

bool SameStream(const FrameHeader &a, const FrameHeader &b)
{
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

class FrameWalker
{
public:
    explicit FrameWalker(QByteArrayView bytes)
        : data_(reinterpret_cast<const uchar *>(bytes.data()))
        , size_(bytes.size())
    {
    }

    std::optional<FrameHeader> headerAt(qsizetype offset) const
    {
        if (offset < 0 || offset + 4 > size_)
            return std::nullopt;
        return ParseHeader(data_ + offset);
    }

    /** A whole frame at offset, followed by a header of the same stream or by the end of the data. */
    bool wholeFrameAt(qsizetype offset, FrameHeader &header) const
    {
        const std::optional<FrameHeader> found = headerAt(offset);
        if (!found || offset + found->length > size_)
            return false;
        header = *found;
        return true;
    }

    /** The next offset from start where a frame is followed by another of the same stream. */
    qsizetype findPair(qsizetype start, FrameHeader &header) const
    {
        for (qsizetype at = start; at + 4 <= size_; ++at) {
            const void *next = std::memchr(data_ + at, 0xFF, static_cast<size_t>(size_ - at));
            if (!next)
                break;
            at = static_cast<const uchar *>(next) - data_;
            const std::optional<FrameHeader> first = headerAt(at);
            if (!first)
                continue;
            const std::optional<FrameHeader> second = headerAt(at + first->length);
            if (second && SameStream(*first, *second)) {
                header = *first;
                return at;
            }
        }
        return -1;
    }

    qsizetype afterId3v2Tags() const
    {
        qsizetype offset = 0;
        while (offset + 10 <= size_ && std::memcmp(data_ + offset, "ID3", 3) == 0) {
            const uchar *tag = data_ + offset;
            const qsizetype body = (qsizetype(tag[6] & 0x7F) << 21) | (qsizetype(tag[7] & 0x7F) << 14)
                | (qsizetype(tag[8] & 0x7F) << 7) | qsizetype(tag[9] & 0x7F);
            const bool footer = tag[5] & 0x10;
            offset += 10 + body + (footer ? 10 : 0);
        }
        return offset;
    }

    const uchar *at(qsizetype offset) const { return data_ + offset; }
    qsizetype size() const { return size_; }

private:
    const uchar *data_;
    qsizetype size_;
};

quint32 BigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

/** What an information frame (Xing, Info or VBRI) at the start of the stream declares. */
struct InformationFrame
{
    qint64 frames = -1; // audio frames declared; -1 when not given
    int delay = 0;
    int padding = 0;
};

std::optional<InformationFrame> ReadInformationFrame(const FrameWalker &walker, qsizetype offset,
                                                     const FrameHeader &header)
{
    const uchar *frame = walker.at(offset);
    const qsizetype end = header.length;
    if (end >= 36 + 4 && std::memcmp(frame + 36, "VBRI", 4) == 0)
        return InformationFrame{};

    // The tag follows the side information, whose size depends on version and channels.
    const bool mpeg1 = header.version == Version::Mpeg1;
    const qsizetype tag = 4 + (mpeg1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17));
    if (tag + 8 > end || (std::memcmp(frame + tag, "Xing", 4) != 0 && std::memcmp(frame + tag, "Info", 4) != 0))
        return std::nullopt;
    InformationFrame info;
    const quint32 flags = BigEndian32(frame + tag + 4);
    qsizetype field = tag + 8;
    if (flags & 1) {
        if (field + 4 > end)
            return info;
        info.frames = BigEndian32(frame + field);
        field += 4;
    }
    field += (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    // The encoder's extension: a 9-character version, then 12 further bytes, then
    // 12 bits of delay and 12 bits of padding.
    constexpr qsizetype DelayOffset = 21;
    if (field + DelayOffset + 3 > end)
        return info;
    const bool known = std::memcmp(frame + field, "LAME", 4) == 0 || std::memcmp(frame + field, "Lavf", 4) == 0
        || std::memcmp(frame + field, "Lavc", 4) == 0;
    if (known) {
        const uchar *delays = frame + field + DelayOffset;
        info.delay = (delays[0] << 4) | (delays[1] >> 4);
        info.padding = ((delays[1] & 0x0F) << 8) | delays[2];
    }
    return info;
}
} // namespace

MpegAudioScan ScanMpegAudio(QByteArrayView bytes)
{
    MpegAudioScan scan;
    const FrameWalker walker(bytes);
    FrameHeader header;
    qsizetype offset = walker.findPair(walker.afterId3v2Tags(), header);
    if (offset < 0)
        return scan;
    scan.isMpegAudio = true;
    scan.sampleRate = header.sampleRate;

    const std::optional<InformationFrame> info = ReadInformationFrame(walker, offset, header);
    if (info)
        offset += header.length;

    qint64 samplesAtFirstRate = 0;
    double samplesAtOtherRates = 0;
    while (offset >= 0) {
        if (!walker.wholeFrameAt(offset, header)) {
            // Junk or a cut-off frame: go on at the next place where frames follow each other.
            offset = walker.findPair(offset + 1, header);
            continue;
        }
        ++scan.frames;
        if (header.sampleRate == scan.sampleRate)
            samplesAtFirstRate += header.samples;
        else
            samplesAtOtherRates += double(header.samples) * scan.sampleRate / header.sampleRate;
        offset += header.length;
    }

    scan.samples = double(samplesAtFirstRate) + samplesAtOtherRates;
    if (info) {
        scan.samples -= info->delay;
        // The padding is at the end of the declared frames; a file cut short lacks it.
        if (info->frames < 0 || scan.frames >= info->frames)
            scan.samples -= info->padding;
    }
    scan.samples = std::max(0.0, scan.samples);
    return scan;
}

MpegAudioScan ScanMpegAudioFile(const QString &path)
{
    MpegAudioScan scan;
    VisitFileBytes(path, [&](QByteArrayView bytes) { scan = ScanMpegAudio(bytes); });
    return scan;
}
