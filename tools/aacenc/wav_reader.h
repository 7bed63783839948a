#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <vector>

namespace aacenc {

/** Why a stream is not a WAV file this reader takes; the text is one line for the user. */
class WavError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** How samples are delivered by WavReader::read: interleaved, in the host's byte order. */
enum class SampleType
{
    Int16,   // 16-bit PCM
    Int32,   // 24-bit PCM (widened, low byte zero) and 32-bit PCM
    Float32, // 32-bit IEEE float
    Float64, // 64-bit IEEE float
};

struct WavFormat
{
    SampleType sampleType = SampleType::Int16;
    int bitsPerSample = 0;          // as stored in the file: 16, 24, 32 or 64
    int channels = 0;               // 1 to 8
    int sampleRate = 0;
    std::uint32_t channelMask = 0;  // speaker positions of an extensible header; 0 when absent
    std::uint64_t frameCount = 0;   // whole frames (one sample of every channel) in the data chunk
};

/** Bytes one delivered sample of this type takes. */
std::size_t SampleTypeSize(SampleType type);

/**
 * Reads the sample data of a RIFF/WAVE stream: PCM with 16, 24 or 32 bits, IEEE float
 * with 32 or 64 bits, plain or WAVE_FORMAT_EXTENSIBLE, 1 to 8 channels.
 *
 * The stream must be seekable. Sizes in the file are never trusted beyond the bytes the
 * stream really holds: a data chunk that claims more (or 0, or 0xFFFFFFFF as streaming
 * writers leave it) ends at the end of the stream, and a trailing partial frame is ignored.
 */
class WavReader
{
public:
    /** Walks the chunks up to the sample data; throws WavError when the stream is not usable. */
    explicit WavReader(std::istream &in);

    const WavFormat &format() const { return format_; }

    /**
     * Replaces `samples` with up to maxFrames frames of interleaved samples of
     * format().sampleType and returns how many frames it holds; 0 once the data is used up.
     * Throws WavError when the stream ends before the frames its size promised.
     */
    std::size_t read(std::size_t maxFrames, std::vector<std::byte> &samples);

private:
    std::istream &in_;
    WavFormat format_;
    std::size_t fileFrameSize_ = 0;  // bytes of one frame in the file
    std::uint64_t framesLeft_ = 0;
    std::vector<std::byte> raw_;
};

} // namespace aacenc
