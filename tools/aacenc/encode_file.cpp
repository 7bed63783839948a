// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode_file.h"

#include "engine/audio/aac_encoder.h"
#include "engine/audio/processor_share.h"
#include "platform/processor_count.h"

#include <stdexcept>
#include <string_view>

namespace aacenc {

namespace {

constexpr int MaxChannels = 8;

bool IsPcmOrFloat(std::string_view codec)
{
    // The codec names are compared exactly, so only these five little-endian sample layouts pass.
    for (const std::string_view accepted : {"pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_f32le", "pcm_f64le"}) {
        if (codec == accepted)
            return true;
    }
    return false;
}

} // namespace

// replace_extension also adds an extension when there is none: "take.wav" and "take" both give
// "take.aac" in the same folder.
std::filesystem::path AacOutputPath(const std::filesystem::path &input)
{
    std::filesystem::path output = input;
    output.replace_extension(".aac");
    return output;
}

// The checks run in this order and the first one that fails gives the reason, so a file that is
// not WAV is never described by its codec. An empty string means the source is accepted.
std::string RefusalOfWavSource(const engine::SourceAudio &source)
{
    if (source.container != "wav")
        return "not a WAV file";
    if (!IsPcmOrFloat(source.codec))
        return "sample encoding " + source.codec + " is not supported (PCM with 16, 24 or 32 bits and float are)";
    if (source.channels > MaxChannels)
        return std::to_string(source.channels) + " channels are not supported (at most " + std::to_string(MaxChannels)
            + ")";
    if (!engine::AacSupportsSampleRate(source.sampleRate))
        return "a sample rate of " + std::to_string(source.sampleRate) + " Hz is not supported by AAC";
    return {};
}

void EncodeWavFile(const std::filesystem::path &input, const std::filesystem::path &output, long bitRate)
{
    engine::ConversionRequest request;
    request.source = input;
    request.destination = output;
    request.bitRate = bitRate;
    // This is passed as the callback the conversion uses to accept or refuse the probed source.
    request.acceptSource = RefusalOfWavSource;
    // A long file's segments are encoded on every processor; this thread holds one of them.
    request.processors = std::make_shared<engine::ProcessorShare>(platform::UsableProcessorCount());
    request.processors->tryTake();
    const engine::ConversionResult result = engine::Convert(request);
    if (!result.converted())
        throw std::runtime_error(result.reason);
}

} // namespace aacenc
