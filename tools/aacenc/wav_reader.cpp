/*
 * Parses a RIFF/WAVE stream's chunk list to find the format and data chunks, then delivers whole
 * frames of interleaved samples. The constructor takes the file size from a seek to the end,
 * checks the RIFF header, walks the chunks, validates the format through ParseFormat and
 * SampleTypeFor, and leaves the stream at the start of the data. read() then hands out frames
 * until framesLeft_ reaches zero, widening 24-bit samples to 32 bits through the raw_ buffer. All
 * sizes found in the file are clamped to the bytes the file really holds.
 */
#include "wav_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

// Samples are handed on in the host's byte order; every platform we build for is little-endian,
// so the file's bytes are the host's and 16-bit, 32-bit and float data are passed on as they are.
static_assert(std::endian::native == std::endian::little, "the WAV reader assumes a little-endian host");

namespace aacenc {

namespace {

constexpr std::uint16_t FormatPcm = 0x0001;
constexpr std::uint16_t FormatFloat = 0x0003;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
constexpr int MaxChannels = 8;

// An extensible header names its encoding by a GUID whose first two bytes are the plain format
// tag (KSDATAFORMAT_SUBTYPE_PCM, _IEEE_FLOAT); these are its remaining fourteen bytes.
constexpr unsigned char SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Bytes {0x34, 0x12} give 0x1234; values are assembled byte by byte, independent of the host's
// alignment.
std::uint16_t LittleEndian16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LittleEndian32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ReadExactly(std::istream &in, void *buffer, std::size_t size)
{
    in.read(static_cast<char *>(buffer), static_cast<std::streamsize>(size));
    // A short read sets the stream's fail bit; callers that go on seek through SeekTo, which
    // clears it first.
    return in.gcount() == static_cast<std::streamsize>(size);
}

bool SeekTo(std::istream &in, std::uint64_t position)
{
    // The flags are cleared first because seekg does nothing on a stream whose fail bit an earlier
    // short read has set.
    in.clear();
    in.seekg(static_cast<std::streamoff>(position));
    return !in.fail();
}

std::string Hex16(std::uint16_t value)
{
    // The result always has four hex digits: 0x1234 gives "0x1234" and 0x0007 gives "0x0007".
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

// 24-bit PCM maps to Int32 because read() widens it. A tag taken from an extensible header is
// judged here the same way as a plain one.
SampleType SampleTypeFor(std::uint16_t tag, int bits)
{
    if (tag == FormatPcm) {
        switch (bits) {
        case 16: return SampleType::Int16;
        case 24:
        case 32: return SampleType::Int32;
        default: throw WavError(std::to_string(bits) + "-bit PCM samples are not supported (16, 24 or 32 bits are)");
        }
    }
    if (tag == FormatFloat) {
        switch (bits) {
        case 32: return SampleType::Float32;
        case 64: return SampleType::Float64;
        default: throw WavError(std::to_string(bits) + "-bit float samples are not supported (32 or 64 bits are)");
        }
    }
    throw WavError("sample encoding " + Hex16(tag) + " is not supported (only PCM and float are)");
}

// Reads a "fmt " chunk body of `size` bytes at the stream's position.
WavFormat ParseFormat(std::istream &in, std::uint32_t size)
{
    if (size < 16)
        throw WavError("malformed WAV header (format chunk too short)");
    // Only the first 40 bytes are needed, enough for the extensible fields. The zero fill keeps
    // reads past a shorter chunk defined, and the caller finds the next chunk from the chunk
    // header rather than the stream position.
    unsigned char body[40] = {};
    const std::size_t length = std::min<std::size_t>(size, sizeof body);
    if (!ReadExactly(in, body, length))
        throw WavError("truncated WAV header");

    std::uint16_t tag = LittleEndian16(body);
    const int channels = LittleEndian16(body + 2);
    const std::uint32_t sampleRate = LittleEndian32(body + 4);
    const int blockAlign = LittleEndian16(body + 12);
    const int bits = LittleEndian16(body + 14);

    WavFormat format;
    if (tag == FormatExtensible) {
        // length is min(size, 40), so this requires a declared chunk size of at least 40.
        if (length < 40)
            throw WavError("malformed WAV header (extensible format chunk too short)");
        // Offsets 20 and 24 hold the channel mask and the first two sub-format bytes; those two
        // bytes replace the extensible tag with the plain one.
        format.channelMask = LittleEndian32(body + 20);
        tag = LittleEndian16(body + 24);
        if (std::memcmp(body + 26, SubFormatTail, sizeof SubFormatTail) != 0)
            throw WavError("sample encoding of the extensible header is not supported (only PCM and float are)");
    }
    if (channels == 0)
        throw WavError("malformed WAV header (no channels)");
    if (channels > MaxChannels)
        throw WavError(std::to_string(channels) + " channels are not supported (at most " +
                       std::to_string(MaxChannels) + ")");
    // The upper bound lets the rate be stored in an int below.
    if (sampleRate == 0 || sampleRate > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        throw WavError("malformed WAV header (sample rate " + std::to_string(sampleRate) + ")");

    format.sampleType = SampleTypeFor(tag, bits);
    format.bitsPerSample = bits;
    format.channels = channels;
    format.sampleRate = static_cast<int>(sampleRate);
    // This runs after SampleTypeFor, so an unsupported depth reports its own error first. Stereo
    // 24-bit needs 2 * 24 / 8 = 6.
    if (blockAlign != channels * bits / 8)
        throw WavError("malformed WAV header (block alignment " + std::to_string(blockAlign) + " for " +
                       std::to_string(channels) + " channels of " + std::to_string(bits) + " bits)");
    return format;
}

} // namespace

std::size_t SampleTypeSize(SampleType type)
{
    switch (type) {
    case SampleType::Int16: return 2;
    case SampleType::Int32:
    case SampleType::Float32: return 4;
    case SampleType::Float64: return 8;
    }
    return 0;
}

WavReader::WavReader(std::istream &in)
    : in_(in)
{
    // The file size bounds every chunk position and size read later.
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    if (in_.fail() || end < 0)
        throw WavError("cannot read the file");
    const auto fileSize = static_cast<std::uint64_t>(end);
    if (fileSize == 0)
        throw WavError("the file is empty");

    unsigned char riff[12];
    if (!SeekTo(in_, 0) || !ReadExactly(in_, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw WavError("not a WAV file");

    // Walk the chunks until both the format and the sample data are found; the data chunk
    // usually comes last, but a format chunk behind it is accepted too.
    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t dataStart = 0;
    std::uint64_t dataSize = 0;
    // Chunks start after the 12-byte RIFF header; the size field inside that header is not used.
    std::uint64_t position = sizeof riff;
    while (!(haveFormat && haveData)) {
        unsigned char header[8];
        // The walk fails once no full chunk header fits in the file, with a message that depends
        // on which chunk is still missing.
        if (position + sizeof header > fileSize || !SeekTo(in_, position) || !ReadExactly(in_, header, sizeof header))
            throw WavError(haveFormat ? "the file holds no audio samples" : "malformed WAV header (no format chunk)");
        const std::uint32_t size = LittleEndian32(header + 4);
        const std::uint64_t body = position + sizeof header;
        // Only the first fmt and the first data chunk count; repeats and any other chunks are
        // skipped by the position update below.
        if (std::memcmp(header, "fmt ", 4) == 0 && !haveFormat) {
            format_ = ParseFormat(in_, size);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0 && !haveData) {
            const std::uint64_t available = fileSize - body;
            // Writers that cannot seek back leave 0 or 0xFFFFFFFF: the data runs to the end.
            dataSize = (size == 0 || size == 0xFFFFFFFFu) ? available : std::min<std::uint64_t>(size, available);
            dataStart = body;
            haveData = true;
        }
        // Example: a 7-byte body starting at 20 puts the next header at 28. Each step moves at
        // least 8 bytes, so the walk always reaches the end check.
        position = body + size + (size & 1u); // chunks are padded to an even length
    }

    // For stereo 24-bit a frame is 6 bytes, so 1000 data bytes give 166 frames and the 4 bytes
    // left over are never read.
    fileFrameSize_ = static_cast<std::size_t>(format_.channels) * static_cast<std::size_t>(format_.bitsPerSample / 8);
    format_.frameCount = dataSize / fileFrameSize_;
    framesLeft_ = format_.frameCount;
    if (!SeekTo(in_, dataStart))
        throw WavError("cannot read the file");
}

std::size_t WavReader::read(std::size_t maxFrames, std::vector<std::byte> &samples)
{
    // The count is clamped to framesLeft_, so the last call may return fewer frames, and every
    // later call returns 0 and leaves the vector empty.
    const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(maxFrames, framesLeft_));
    const std::size_t rawSize = frames * fileFrameSize_;
    const bool widen = format_.bitsPerSample == 24;
    // 24-bit data is read into raw_ first because it grows by 4/3 when widened; the other types go
    // straight into the caller's vector.
    std::vector<std::byte> &target = widen ? raw_ : samples;
    target.resize(rawSize);
    if (frames > 0 && !ReadExactly(in_, target.data(), rawSize))
        throw WavError("the file ended inside its sample data");
    framesLeft_ -= frames;

    if (widen) {
        // 24-bit samples become 32-bit ones with a zero low byte, the same values scaled by 256.
        const std::size_t count = rawSize / 3;
        samples.resize(count * 4);
        const auto *in = reinterpret_cast<const unsigned char *>(raw_.data());
        auto *out = samples.data();
        for (std::size_t i = 0; i < count; ++i, in += 3, out += 4) {
            out[0] = std::byte{0};
            out[1] = std::byte{in[0]};
            out[2] = std::byte{in[1]};
            out[3] = std::byte{in[2]};
        }
    }
    return frames;
}

} // namespace aacenc
