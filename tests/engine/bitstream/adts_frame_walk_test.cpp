// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over ADTS frames that counts a raw AAC result, on hand-made bytes: blocks counted, a tag
// before the frames passed over, and any fault refusing the whole file.
#include "engine/bitstream/adts_frame_walk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One ADTS frame of `length` bytes at sample-rate index `rateIndex` (4: 44.1 kHz) holding `blocks` blocks.
std::vector<unsigned char> AdtsFrame(std::size_t length, int rateIndex = 4, int blocks = 1)
{
    std::vector<unsigned char> frame(length, 0x21);
    frame[0] = 0xFF;
    frame[1] = 0xF1;
    frame[2] = static_cast<unsigned char>((1 << 6) | (rateIndex << 2));
    frame[3] = static_cast<unsigned char>((2 << 6) | ((length >> 11) & 0x03));
    frame[4] = static_cast<unsigned char>((length >> 3) & 0xFF);
    frame[5] = static_cast<unsigned char>(((length & 0x07) << 5) | 0x1F);
    frame[6] = static_cast<unsigned char>(0xFC | (blocks - 1));
    return frame;
}

std::optional<engine::AdtsFrameCount> Walk(const std::vector<unsigned char> &bytes)
{
    return engine::CountAdtsFrames(bytes.size(), [&bytes](std::uint64_t offset, void *data, std::size_t count) {
        if (offset >= bytes.size())
            return std::int64_t(0);
        const std::size_t n = std::min(count, bytes.size() - offset);
        std::memcpy(data, bytes.data() + offset, n);
        return std::int64_t(n);
    });
}

std::vector<unsigned char> Join(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> joined;
    for (const std::vector<unsigned char> &part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

TEST(CountAdtsFrames, CountsOnlyFramesOfOneRateThatFillTheFile)
{
    const std::vector<unsigned char> frame = AdtsFrame(20);
    const std::vector<unsigned char> stream = Join({frame, AdtsFrame(30, 4, 2), frame});
    const std::optional<engine::AdtsFrameCount> whole = Walk(stream);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->frames, 4); // blocks, not headers
    EXPECT_EQ(whole->sampleRate, 44100);

    // An ID3v2 tag of 10 + 5 bytes before the frames, as a tagged raw AAC result carries.
    const std::vector<unsigned char> id3{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0};
    const std::optional<engine::AdtsFrameCount> tagged = Walk(Join({id3, stream}));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->frames, 4);

    // Each is refused whole: counting the frames before the fault would call a damaged file long enough.
    std::vector<unsigned char> cut = stream;
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(Walk(cut)) << "last frame cut short";
    EXPECT_FALSE(Walk(Join({stream, {0, 0, 0}}))) << "bytes after the last frame";
    EXPECT_FALSE(Walk(Join({frame, AdtsFrame(20, 3)}))) << "a change of sample rate";
    EXPECT_FALSE(Walk({})) << "no frame";
    EXPECT_FALSE(Walk(id3)) << "a tag and no frame";
}

} // namespace
