// SPDX-License-Identifier: GPL-3.0-or-later
// Writes small WAV files of many kinds, as seeds for the conversion fuzzer:
//   wav_seeds <folder>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

namespace {
// Writes the low 16 bits, low byte first, as RIFF stores numbers.
void Put16(std::string &out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string &out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// With writeSize false the size is 0xFFFFFFFF, as a writer that streams without knowing the length
// leaves it. A pad byte after an odd body is not counted: "abc" gets size 3 and four body bytes.
std::string Chunk(const char *id, const std::string &body, bool writeSize = true)
{
    std::string chunk(id, 4);
    Put32(chunk, writeSize ? static_cast<std::uint32_t>(body.size()) : 0xFFFFFFFFu);
    chunk += body;
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

// Byte rate and block align follow from the other fields: stereo 16-bit gives 176400 and 4. The
// extensible form adds 22 bytes: valid bits, a channel mask (0x3F for six channels, otherwise 0x3)
// and a subformat whose first two bytes hold the real tag.
std::string Format(unsigned tag, unsigned channels, unsigned bits, bool extensible)
{
    std::string body;
    Put16(body, extensible ? 0xFFFE : tag);
    Put16(body, channels);
    Put32(body, 44100);
    Put32(body, 44100 * channels * bits / 8);
    Put16(body, channels * bits / 8);
    Put16(body, bits);
    if (extensible) {
        Put16(body, 22);
        Put16(body, bits);
        Put32(body, channels == 6 ? 0x3F : 0x3);
        Put16(body, tag);
        body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return body;
}

// Byte i is (i * 37 + 11) modulo 256; as 37 is odd, any 256 bytes in a row all differ, so
// misplaced samples show: 11, 48, 85, and so on.
std::string Samples(unsigned channels, unsigned bits, unsigned frames)
{
    std::string data;
    for (unsigned i = 0; i < frames * channels * bits / 8; ++i)
        data += static_cast<char>(i * 37 + 11);
    return data;
}

// The RIFF size counts "WAVE" and every chunk, pads included.
std::string Riff(std::initializer_list<std::string> chunks)
{
    std::string body = "WAVE";
    for (const std::string &chunk : chunks)
        body += chunk;
    return Chunk("RIFF", body);
}

void Write(const std::string &folder, const char *name, const std::string &bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    Write(folder, "pcm16_mono.wav", Riff({Chunk("fmt ", Format(1, 1, 16, false)), Chunk("data", Samples(1, 16, 5))}));
    Write(folder, "pcm24_stereo.wav", Riff({Chunk("fmt ", Format(1, 2, 24, false)), Chunk("data", Samples(2, 24, 3))}));
    Write(folder, "pcm32_ext_6ch.wav", Riff({Chunk("fmt ", Format(1, 6, 32, true)), Chunk("data", Samples(6, 32, 2))}));
    Write(folder, "float32.wav", Riff({Chunk("fmt ", Format(3, 2, 32, false)), Chunk("data", Samples(2, 32, 3))}));
    Write(folder, "float64_ext.wav", Riff({Chunk("fmt ", Format(3, 1, 64, true)), Chunk("data", Samples(1, 64, 3))}));
    // An odd-sized chunk before the format, the data chunk first, a streaming writer's size.
    Write(folder, "odd_list_first.wav",
          Riff({Chunk("LIST", "abc"), Chunk("fmt ", Format(1, 1, 16, false)), Chunk("data", Samples(1, 16, 4))}));
    // The format chunk comes after the samples, so a reader must look past the data chunk to find
    // it.
    Write(folder, "data_before_format.wav",
          Riff({Chunk("data", Samples(2, 16, 4)), Chunk("fmt ", Format(1, 2, 16, false))}));
    // The 28 sample bytes and the "x" make 29 bytes, so a pad byte follows, while the size field
    // says 0xFFFFFFFF.
    Write(folder, "streaming_size.wav",
          Riff({Chunk("fmt ", Format(1, 2, 16, false)), Chunk("data", Samples(2, 16, 7) + "x", false)}));
    return 0;
}
