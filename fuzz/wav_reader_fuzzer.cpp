// The WAV reader on any bytes: it refuses with WavError or gives a consistent format and
// exactly frameCount frames, which are the file's own sample bytes.
#include "fuzz_check.h"
#include "wav_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {
using aacenc::SampleType;

constexpr char SavedInput[] = "binary, see the crash file";

void CheckFormat(const aacenc::WavFormat &format, std::size_t fileSize)
{
    FUZZ_CHECK(format.channels >= 1 && format.channels <= 8, SavedInput);
    FUZZ_CHECK(format.sampleRate > 0, SavedInput);
    switch (format.sampleType) {
    case SampleType::Int16: FUZZ_CHECK(format.bitsPerSample == 16, SavedInput); break;
    case SampleType::Int32: FUZZ_CHECK(format.bitsPerSample == 24 || format.bitsPerSample == 32, SavedInput); break;
    case SampleType::Float32: FUZZ_CHECK(format.bitsPerSample == 32, SavedInput); break;
    case SampleType::Float64: FUZZ_CHECK(format.bitsPerSample == 64, SavedInput); break;
    }
    // The RIFF header and a chunk header come before the first sample byte.
    const std::uint64_t frameBytes = std::uint64_t(format.channels) * std::uint64_t(format.bitsPerSample / 8);
    FUZZ_CHECK(format.frameCount * frameBytes + 20 <= fileSize, SavedInput);
}

// The frames as the file stores them: 24-bit samples lose the zero low byte they were given.
std::string FileBytesOf(const std::vector<std::byte> &samples, int bitsPerSample)
{
    const auto *bytes = reinterpret_cast<const char *>(samples.data());
    if (bitsPerSample != 24)
        return std::string(bytes, samples.size());
    std::string stored;
    for (std::size_t i = 0; i < samples.size(); i += 4) {
        FUZZ_CHECK(bytes[i] == 0, SavedInput);
        stored.append(bytes + i + 1, 3);
    }
    return stored;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char *>(data), size);
    std::istringstream in(file);
    try {
        aacenc::WavReader reader(in);
        const aacenc::WavFormat format = reader.format();
        CheckFormat(format, size);

        // Small, uneven blocks cross frame boundaries in every way the encoder's reads could.
        std::string delivered;
        std::vector<std::byte> samples;
        std::uint64_t total = 0;
        for (std::size_t block = 1;; block = block % 7 + 1) {
            const std::size_t frames = reader.read(block, samples);
            FUZZ_CHECK(frames <= block, SavedInput);
            FUZZ_CHECK(samples.size() == frames * std::size_t(format.channels) * aacenc::SampleTypeSize(format.sampleType), SavedInput);
            if (frames == 0)
                break;
            total += frames;
            delivered += FileBytesOf(samples, format.bitsPerSample);
        }
        FUZZ_CHECK(total == format.frameCount, SavedInput);
        FUZZ_CHECK(reader.read(16, samples) == 0 && samples.empty(), SavedInput);
        if (!delivered.empty()) {
            const auto found = std::search(file.begin() + 20, file.end(),
                                           std::boyer_moore_horspool_searcher(delivered.begin(), delivered.end()));
            FUZZ_CHECK(found != file.end(), SavedInput);
        }
    } catch (const aacenc::WavError &) {
        // Refusing the stream is a valid answer; anything else thrown ends the run as a crash.
    }
    return 0;
}
