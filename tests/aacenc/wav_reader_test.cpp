/*
 * Tests aacenc::WavReader against WAV files built in memory byte by byte and read through a string
 * stream. Le16, Le32, Chunk, Fmt, Extensible and Wav compose little-endian fields, chunks and the
 * RIFF wrapper, and Chunk can declare a false size to make broken headers. ReadAll constructs a
 * reader, records its format, then pulls blocks until read returns zero and joins their bytes. The
 * cases check where the samples are found, how each encoding is delivered, and that the rejected
 * files throw a WavError whose one-line message holds a given phrase.
 */
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using aacenc::SampleType;
using aacenc::WavError;
using aacenc::WavReader;

namespace {

std::string Le16(unsigned value)
{
    // Low byte first: 0x1234 gives the bytes 34 12.
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(unsigned value)
{
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

// The declared size is written as given, apart from the body's real length, so tests can make
// chunks that lie.
std::string Chunk(const std::string &id, const std::string &body, unsigned declaredSize)
{
    return id + Le32(declaredSize) + body;
}

std::string Chunk(const std::string &id, const std::string &body)
{
    std::string chunk = Chunk(id, body, static_cast<unsigned>(body.size()));
    // An odd-sized body gets a pad byte, which is not counted in the declared size: "abc" gives
    // size 3 followed by four body bytes.
    if (body.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}

std::string Fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned blockAlign)
{
    // The fields in order are format tag, channels, sample rate, byte rate (rate times block
    // alignment), block alignment and bits per sample.
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits);
}

std::string Fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits)
{
    // Block alignment is one frame's bytes: 2 channels of 16 bits give 4. Cases like 12-bit, where
    // this division would come out wrong, pass the value explicitly.
    return Fmt(tag, channels, rate, bits, channels * bits / 8);
}

std::string Extensible(unsigned subTag, unsigned channels, unsigned bits, unsigned mask)
{
    std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    // Extra size 22, then valid bits, channel mask, sub-format tag and a fixed 14-byte tail. The
    // rate is always 48000.
    return Fmt(0xFFFE, channels, 48000, bits) + Le16(22) + Le16(bits) + Le32(mask) + Le16(subTag) + guidTail;
}

std::string Wav(const std::string &chunks)
{
    // The RIFF size counts the "WAVE" id plus all chunks.
    return "RIFF" + Le32(static_cast<unsigned>(4 + chunks.size())) + "WAVE" + chunks;
}

// Four stereo 16-bit frames with distinct values.
const std::string FourFrames = Le16(1) + Le16(2) + Le16(3) + Le16(4) + Le16(5) + Le16(6) + Le16(7) + Le16(8);

struct Read
{
    aacenc::WavFormat format;
    std::string samples;
};

Read ReadAll(const std::string &bytes)
{
    std::istringstream in(bytes);
    WavReader reader(in);
    Read result{reader.format(), {}};
    std::vector<std::byte> block;
    // Reading 3 frames at a time splits the four test frames into reads of 3 and 1. The loop ends
    // when read returns 0.
    while (const std::size_t frames = reader.read(3, block)) {
        // Each block must hold exactly the frames reported, times the channels, times the size of
        // one sample.
        EXPECT_EQ(block.size(), frames * reader.format().channels * aacenc::SampleTypeSize(reader.format().sampleType));
        result.samples.append(reinterpret_cast<const char *>(block.data()), block.size());
    }
    return result;
}

TEST(WavReader, FindsTheSamplesWhereverTheChunksPutThem)
{
    const std::string fmt = Chunk("fmt ", Fmt(1, 2, 44100, 16));
    struct Case
    {
        const char *name;
        std::string bytes;
        std::string samples;
    };
    const Case cases[] = {
        {"plain", Wav(fmt + Chunk("data", FourFrames)), FourFrames},
        {"odd-sized chunk with its pad byte before the format",
         Wav(Chunk("LIST", "abc") + fmt + Chunk("data", FourFrames)), FourFrames},
        {"format chunk with extra bytes", Wav(Chunk("fmt ", Fmt(1, 2, 44100, 16) + Le16(0) + "xyz") +
                                              Chunk("data", FourFrames)), FourFrames},
        {"format behind the data", Wav(Chunk("data", FourFrames) + fmt), FourFrames},
        {"chunk after the data", Wav(fmt + Chunk("data", FourFrames) + Chunk("LIST", "info")), FourFrames},
        {"data size beyond the end of the file", Wav(fmt + Chunk("data", FourFrames, 1000)), FourFrames},
        {"data size of a streaming writer", Wav(fmt + Chunk("data", FourFrames, 0xFFFFFFFF)), FourFrames},
        {"data size 0", Wav(fmt + Chunk("data", FourFrames, 0)), FourFrames},
        {"trailing partial frame", Wav(fmt + Chunk("data", FourFrames + "\x09\x00")), FourFrames},
        {"second format chunk ignored", Wav(fmt + Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", FourFrames)),
         FourFrames},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadAll(c.bytes);
        EXPECT_EQ(read.format.channels, 2);
        EXPECT_EQ(read.format.sampleRate, 44100);
        EXPECT_EQ(read.format.sampleType, SampleType::Int16);
        // Each case must yield four frames, whatever the declared data size. The two extra bytes
        // of the partial-frame case fall short of a 4-byte frame and are dropped.
        EXPECT_EQ(read.format.frameCount, 4u);
        EXPECT_EQ(read.samples, c.samples);
    }
}

TEST(WavReader, DeliversEachEncodingAsNativeSamples)
{
    struct Case
    {
        const char *name;
        std::string format;
        std::string data;
        SampleType type;
        std::string samples;
        std::uint32_t mask;
    };
    const std::string floatOne = Le32(0x3F800000);
    const Case cases[] = {
        {"24-bit widened to 32", Fmt(1, 1, 48000, 24), "\x01\x02\x03\xFD\xFE\xFF", SampleType::Int32,
         std::string("\x00\x01\x02\x03\x00\xFD\xFE\xFF", 8), 0},
        {"32-bit", Fmt(1, 1, 48000, 32), Le32(0x12345678), SampleType::Int32, Le32(0x12345678), 0},
        {"32-bit float", Fmt(3, 1, 48000, 32), floatOne, SampleType::Float32, floatOne, 0},
        {"64-bit float", Fmt(3, 1, 48000, 64), Le32(0) + Le32(0x3FF00000), SampleType::Float64,
         Le32(0) + Le32(0x3FF00000), 0},
        {"extensible PCM", Extensible(1, 2, 16, 0x3), Le16(1) + Le16(2), SampleType::Int16, Le16(1) + Le16(2), 0x3},
        {"extensible float", Extensible(3, 1, 32, 0x4), floatOne, SampleType::Float32, floatOne, 0x4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadAll(Wav(Chunk("fmt ", c.format) + Chunk("data", c.data)));
        EXPECT_EQ(read.format.sampleType, c.type);
        EXPECT_EQ(read.format.channelMask, c.mask);
        EXPECT_EQ(read.samples, c.samples);
    }
}

TEST(WavReader, RejectsWhatItCannotRead)
{
    const std::string fmt = Chunk("fmt ", Fmt(1, 2, 44100, 16));
    std::string badGuid = Extensible(1, 2, 16, 0x3);
    // Changing the last byte of the sub-format tail makes the sub-format unknown.
    badGuid.back() = 'x';
    struct Case
    {
        const char *name;
        std::string bytes;
        const char *message; // a part of the reason
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"not RIFF", "RIFX" + Le32(4) + "WAVE", "not a WAV file"},
        {"RIFF but not WAVE", "RIFF" + Le32(4) + "AVI ", "not a WAV file"},
        {"shorter than the RIFF header", "RIFF", "not a WAV file"},
        {"no chunks", Wav(""), "no format chunk"},
        {"no data chunk", Wav(fmt), "no audio samples"},
        {"data but no format", Wav(Chunk("data", FourFrames)), "no format chunk"},
        {"chunk size past the end", Wav(Chunk("LIST", "ab", 0xFFFFFFF0) + fmt + Chunk("data", FourFrames)),
         "no format chunk"},
        {"format chunk too short", Wav(Chunk("fmt ", Fmt(1, 2, 44100, 16).substr(0, 14))), "format chunk too short"},
        {"format chunk cut off by the end", Wav(Chunk("fmt ", Fmt(1, 2, 44100, 16)).substr(0, 16)), "truncated"},
        {"no channels", Wav(Chunk("fmt ", Fmt(1, 0, 44100, 16, 2)) + Chunk("data", FourFrames)), "no channels"},
        {"nine channels", Wav(Chunk("fmt ", Fmt(1, 9, 44100, 16)) + Chunk("data", FourFrames)), "9 channels"},
        {"sample rate 0", Wav(Chunk("fmt ", Fmt(1, 2, 0, 16)) + Chunk("data", FourFrames)), "sample rate"},
        {"8-bit", Wav(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", "ab")), "8-bit"},
        {"12-bit", Wav(Chunk("fmt ", Fmt(1, 1, 8000, 12, 2)) + Chunk("data", "ab")), "12-bit"},
        {"16-bit float", Wav(Chunk("fmt ", Fmt(3, 1, 8000, 16)) + Chunk("data", "ab")), "16-bit float"},
        {"ADPCM", Wav(Chunk("fmt ", Fmt(0x11, 1, 8000, 4, 256)) + Chunk("data", "ab")), "0x0011"},
        {"block alignment wrong", Wav(Chunk("fmt ", Fmt(1, 2, 44100, 16, 6)) + Chunk("data", FourFrames)),
         "block alignment"},
        {"extensible too short", Wav(Chunk("fmt ", Fmt(0xFFFE, 2, 44100, 16) + Le16(0)) + Chunk("data", FourFrames)),
         "extensible"},
        {"extensible with an unknown sub-format", Wav(Chunk("fmt ", badGuid) + Chunk("data", FourFrames)),
         "extensible"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        try {
            WavReader reader(in);
            ADD_FAILURE() << "accepted";
        } catch (const WavError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // Each reason must fit on one line.
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

} // namespace
