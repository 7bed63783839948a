// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule for whether a count of AAC frames is whole for a length of audio: the count's
// slack and the encoder's priming and padding.
#include "engine/bitstream/aac_length_fit.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::AacLengthFit;

TEST(FitOfAacFrames, AllowsTheCountsSlackAndTheEncodersPrimingAndPadding)
{
    struct Case
    {
        std::int64_t frames;
        double expected;
        AacLengthFit fit;
    };
    const std::vector<Case> cases{
        {98, 100.0, AacLengthFit::Whole},  {97, 100.0, AacLengthFit::Short},  {97, 100.9, AacLengthFit::Short},
        {98, 100.9, AacLengthFit::Short},  {104, 100.0, AacLengthFit::Whole}, {105, 100.0, AacLengthFit::Long},
        {105, 100.1, AacLengthFit::Whole}, {106, 100.1, AacLengthFit::Long},  {99, 100.9, AacLengthFit::Whole},
        {0, 2.0, AacLengthFit::Whole},
    };
    for (const Case &c : cases)
        EXPECT_EQ(engine::FitOfAacFrames(c.frames, c.expected), c.fit) << c.frames << " for " << c.expected;
    EXPECT_DOUBLE_EQ(engine::AacFramesIn(2.0, 44100), 2.0 * 44100 / 1024);
}

} // namespace
