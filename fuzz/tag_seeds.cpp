// SPDX-License-Identifier: GPL-3.0-or-later
// Writes sources with tags, some of them damaged, as seeds for the conversion fuzzer: an MP3 and
// a WAV given, with ID3v2 tags of each version (unsynchronised, compressed, with frames that run
// past their tag), an APEv2 tag and ID3v1 after the audio, and an AIFF with an "ID3 " chunk.
//   tag_seeds <folder> <tone.mp3> <tone.wav>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// If the file cannot be opened, the stream yields no bytes and the result is empty, which main
// refuses for the MP3.
std::string Read(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string &folder, const char *name, const std::string &bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// Writes the most significant byte first; in sync-safe form each byte holds 7 bits with its top
// bit clear, as ID3v2 sizes need: 200 = 1*128 + 72 gives 00 00 01 48.
std::string BigEndian(std::uint32_t value, int bytes, bool syncSafe = false)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(syncSafe ? (value >> (7 * i)) & 0x7F : (value >> (8 * i)) & 0xFF);
    return out;
}

// Writes the least significant byte first, as RIFF and APEv2 fields are stored.
std::string LittleEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// An ID3v2.2 frame has a 3-character id, a 3-byte size and no flags; v2.3 and v2.4 have a
// 4-character id, a 4-byte size (sync-safe only in v2.4) and two flag bytes. The size counts only
// the body.
std::string Frame(int version, const char *id, const std::string &body, const std::string &flags = std::string(2, '\0'))
{
    if (version == 2)
        return std::string(id, 3) + BigEndian(static_cast<std::uint32_t>(body.size()), 3) + body;
    return std::string(id, 4) + BigEndian(static_cast<std::uint32_t>(body.size()), 4, version == 4) + flags + body;
}

// The 10-byte header: "ID3", major version, revision 0, flags, then the sync-safe size of what
// follows it, so an unsynchronised body is counted after its zeros are added.
std::string Tag(int version, const std::string &frames, char flags = 0)
{
    return std::string("ID3") + static_cast<char>(version) + '\0' + flags
        + BigEndian(static_cast<std::uint32_t>(frames.size()), 4, true) + frames;
}

// A 1x1 PNG: signature, IHDR, IDAT, IEND.
const std::string Png("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52"
                      "\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53"
                      "\xDE\x00\x00\x00\x0C\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\xC0\x00"
                      "\x00\x03\x01\x01\x00\xC9\xFE\x92\xEF\x00\x00\x00\x00\x49\x45\x4E"
                      "\x44\xAE\x42\x60\x82",
                      69);

// The body is the text encoding byte, the image format (three letters in v2.2, a zero-ended MIME
// type later), the picture type, an empty zero-ended description and the PNG.
std::string Picture(int version, char type)
{
    if (version == 2)
        return Frame(2, "PIC", std::string("\0PNG", 4) + type + std::string(1, '\0') + Png);
    return Frame(version, "APIC", std::string("\0image/png\0", 11) + type + std::string(1, '\0') + Png);
}

// A 0x00 after each 0xFF that a 0x00 or a byte of 0b111xxxxx follows, or that ends the bytes.
std::string Unsynchronised(const std::string &bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        // The BOM FF FE in text3's TPE1 frame becomes FF 00 FE, while FF 41 is left as it is.
        if (static_cast<unsigned char>(bytes[i]) == 0xFF
            && (i + 1 == bytes.size() || next == 0 || (next & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

// `data` as a zlib stream of one stored (uncompressed) block, as a compressed ID3v2 frame holds it.
std::string Zlib(const std::string &data)
{
    // An Adler-32 checksum of the data: two sums modulo 65521, stored big-endian as b then a after
    // the block.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : data) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    const auto size = static_cast<std::uint32_t>(data.size());
    // A stored block gives its length in two little-endian bytes followed by their one's
    // complement, so one block holds at most 65535 bytes.
    return std::string("\x78\x01\x01", 3) + LittleEndian(size, 2) + LittleEndian(~size & 0xFFFF, 2) + data
        + BigEndian(b << 16 | a, 4);
}

std::string CompressedFrame(const char *id, const std::string &body)
{
    // An ID3v2.3 compressed frame starts with the plain (not sync-safe) 4-byte size of the body
    // before compression; the 0x80 in the second flag byte marks it compressed.
    const std::string compressed = BigEndian(static_cast<std::uint32_t>(body.size()), 4) + Zlib(body);
    return Frame(3, id, compressed, std::string("\0\x80", 2));
}

std::string ApeTag()
{
    // An APEv2 item: value size, flags, a zero-ended key and the value; flags 2 marks the cover
    // item binary, and Artist's zero byte separates two values.
    const auto item = [](const std::string &key, const std::string &value, std::uint32_t flags) {
        return LittleEndian(static_cast<std::uint32_t>(value.size()), 4) + LittleEndian(flags, 4) + key + '\0' + value;
    };
    const std::string items = item("Title", "Ape", 0) + item("Artist", std::string("One\0Two", 7), 0)
        + item("Cover Art (Front)", std::string("c.png\0", 6) + Png, 2);
    const auto frame = [&](std::uint32_t flags) {
        // The size counts the items and the 32-byte footer but not the header; the flags set only
        // on the first copy mark it as the header.
        return "APETAGEX" + LittleEndian(2000, 4) + LittleEndian(static_cast<std::uint32_t>(items.size() + 32), 4)
            + LittleEndian(3, 4) + LittleEndian(flags, 4) + std::string(8, '\0');
    };
    return frame(0xA0000000) + items + frame(0x80000000);
}

std::string Id3v1()
{
    // 3 + 30 + 30 + 30 + 4 + 28 + 3 bytes make the 128-byte ID3v1 tag; the zero before the last
    // two bytes gives the ID3v1.1 layout.
    std::string tag = "TAG" + std::string("V1 Title").append(22, '\0') + std::string("V1 Artist").append(21, '\0');
    tag += std::string(30, '\0') + "1999" + std::string(28, '\0');
    return tag + '\0' + '\x05' + '\x11';
}

std::string Chunk(const char *id, std::string body, bool bigEndian)
{
    // The size is taken before padding, so an odd body is stored with one more byte than its size
    // says.
    const auto size = static_cast<std::uint32_t>(body.size());
    if (body.size() % 2)
        body += '\0';
    return std::string(id, 4) + (bigEndian ? BigEndian(size, 4) : LittleEndian(size, 4)) + body;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::string folder = argv[1];
    const std::string mp3 = Read(argv[2]);
    const std::string wav = Read(argv[3]);
    // Twelve bytes cover the RIFF header, whose size field is rewritten below and after which the
    // data chunk is searched for.
    if (mp3.empty() || wav.size() < 12)
        return 1;

    // Encoding byte 0 is Latin-1 and 1 is UTF-16; COMM holds a language, an empty description
    // ended by two zero bytes, then the text.
    const std::string text3 = Frame(3, "TIT2", std::string("\0Title", 6))
        + Frame(3, "TPE1", std::string("\1\xFF\xFEO\0n\0e\0", 9))
        + Frame(3, "COMM", std::string("\1eng\0\0N\0o\0t\0e\0", 14))
        + Frame(3, "TYER",
                std::string("\0"
                            "2004",
                            5))
        + Frame(3, "TDAT",
                std::string("\0"
                            "3112",
                            5));
    Write(folder, "id3v22.mp3", Tag(2, Frame(2, "TT2", std::string("\0Old", 4)) + Picture(2, 3)) + mp3);
    // Header flag 0x80 tells a reader to undo the unsynchronisation applied to the frames.
    Write(folder, "id3v23_unsync.mp3", Tag(3, Unsynchronised(Picture(3, 3) + text3), '\x80') + mp3);
    // substr(10) drops the APIC frame's own header, leaving its body to be wrapped in a compressed
    // frame.
    Write(
        folder, "id3v23_compressed.mp3",
        Tag(3, CompressedFrame("TIT2", std::string("\0Packed", 7)) + CompressedFrame("APIC", Picture(3, 3).substr(10)))
            + mp3);
    // A UTF-8 frame with bytes that are not valid, a list of values, and a frame running past the tag.
    const std::string frames4 = Frame(4, "TIT2", std::string("\3ok\xFF\xFE", 5))
        + Frame(4, "TPE1", std::string("\3One\0Two", 8)) + Frame(4, "TXXX", std::string("\3MOOD\0Calm\0Warm", 15))
        + Picture(4, 4) + Frame(4, "TALB", std::string("\3Cut", 4)).substr(0, 12);
    // TALB is cut to its 10-byte header and "\3C", so its size of 4 reaches 2 bytes past the end
    // of the tag.
    Write(folder, "id3v24_damaged.mp3", Tag(4, frames4) + mp3);
    // ID3v1 is written last, as it is found in the final 128 bytes of a file, with the APEv2 tag
    // just before it.
    Write(folder, "ape_id3v1.mp3", mp3 + ApeTag() + Id3v1());

    // INAM's 0xE9 is a Latin-1 byte that is not valid UTF-8; "Art" has an odd size and is padded.
    std::string withChunks = wav + Chunk("id3 ", Tag(3, Unsynchronised(Picture(3, 3) + text3), '\x80'), false)
        + Chunk("LIST", "INFO" + Chunk("INAM", "Caf\xE9", false) + Chunk("IART", "Art", false), false);
    // The appended chunks make the WAV's own RIFF size stale; it is rewritten as the file size
    // less the 8 bytes of "RIFF" and the size field.
    withChunks.replace(4, 4, LittleEndian(static_cast<std::uint32_t>(withChunks.size() - 8), 4));
    Write(folder, "id3_info.wav", withChunks);

    // 16-bit stereo at 44.1 kHz (an 80-bit extended rate), the WAV's samples byte-swapped.
    const std::size_t data = wav.find("data", 12);
    // The 8-byte chunk header must fit before the samples after it are taken.
    if (data == std::string::npos || data + 8 > wav.size())
        return 1;
    const std::string samples = wav.substr(data + 8);
    std::string swapped;
    // AIFF stores samples big-endian, so each byte pair is swapped; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
        swapped += std::string{samples[i + 1], samples[i]};
    const std::string common = BigEndian(2, 2) + BigEndian(static_cast<std::uint32_t>(swapped.size() / 4), 4)
        + BigEndian(16, 2) + std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    // The SSND body starts with an offset and a block size, both zero, then the samples; the ID3
    // chunk holds the damaged v2.4 tag.
    const std::string aiff = "AIFF" + Chunk("COMM", common, true) + Chunk("SSND", std::string(8, '\0') + swapped, true)
        + Chunk("NAME", "Named", true) + Chunk("ID3 ", Tag(4, frames4), true);
    // The FORM size counts "AIFF" and all chunks but not its own 8-byte header.
    Write(folder, "id3_chunk.aiff", "FORM" + BigEndian(static_cast<std::uint32_t>(aiff.size()), 4) + aiff);
    return 0;
}
