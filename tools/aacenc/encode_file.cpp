#include "encode_file.h"

#include "aac_encoder.h"
#include "adts_writer.h"
#include "output_file.h"
#include "wav_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace aacenc {

long DefaultBitRate(int channels)
{
    return 64000L * channels;
}

void EncodeWavFile(const std::filesystem::path &input, const std::filesystem::path &output, long bitRate)
{
    std::error_code error;
    if (std::filesystem::is_directory(input, error))
        throw std::runtime_error("is a folder, not a WAV file");

    std::vector<char> streamBuffer(64 * 1024);
    std::ifstream in;
    in.rdbuf()->pubsetbuf(streamBuffer.data(), static_cast<std::streamsize>(streamBuffer.size()));
    errno = 0;
    in.open(input, std::ios::binary);
    if (!in)
        throw std::runtime_error(errno != 0 ? std::strerror(errno) : "cannot open the file");

    // A WAV file named like its own output (in.aac) would be replaced while it is read.
    if (std::filesystem::equivalent(input, output, error))
        throw std::runtime_error("the output file '" + output.string() + "' would replace the input");

    WavReader reader(in);
    const WavFormat &format = reader.format();
    if (format.frameCount == 0)
        throw std::runtime_error("the file holds no audio samples");

    AacEncoder encoder(format, bitRate > 0 ? bitRate : DefaultBitRate(format.channels));
    OutputFile file(output);
    AdtsWriter writer(file.descriptor(), encoder.context());
    const AacEncoder::PacketSink sink = [&writer](AVPacket *packet) { writer.write(packet); };

    std::vector<std::byte> samples;
    while (const std::size_t frames = reader.read(static_cast<std::size_t>(encoder.frameSize()), samples))
        encoder.encode(samples.data(), static_cast<int>(frames), sink);
    encoder.finish(sink);
    writer.finish();
    file.commit();
}

} // namespace aacenc
