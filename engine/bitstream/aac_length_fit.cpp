// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitstream/aac_length_fit.h"

#include <cmath>

namespace engine {

double AacFramesIn(double seconds, int sampleRate)
{
    return seconds * sampleRate / AacFrameSamples;
}

AacLengthFit FitOfAacFrames(std::int64_t frames, double expectedFrames)
{
    const auto count = static_cast<double>(frames);
    // Unrounded: a result must reach within the tolerance of the source's last sample.
    if (count < expectedFrames - AacCountToleranceFrames)
        return AacLengthFit::Short;
    if (count > std::ceil(expectedFrames) + AacPrimingAndPaddingFrames + AacCountToleranceFrames)
        return AacLengthFit::Long;
    return AacLengthFit::Whole;
}

} // namespace engine
