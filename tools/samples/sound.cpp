// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound.h"

#include <algorithm>

// The buffer holds seconds times rate frames, truncated, times the channel count, all zero. For
// example, 7.0 s at 22050 Hz mono gives 154350 samples.
Sound::Sound(int rate, int channelCount, double seconds)
    : sampleRate(rate)
    , channels(channelCount)
    , samples(std::size_t(seconds * rate) * std::size_t(channelCount), 0.0f)
{ }

void Sound::finish(double fadeIn, double fadeOut, double peak)
{
    const long count = frames();
    const long fadeInFrames = long(fadeIn * sampleRate);
    const long fadeOutFrames = long(fadeOut * sampleRate);
    for (long frame = 0; frame < count; ++frame) {
        double gain = 1.0;
        // With a fade-in of 0 the frame count is 0, so this branch never runs and never divides by
        // zero.
        if (frame < fadeInFrames)
            gain = double(frame) / fadeInFrames;
        // count - frame runs from count down to 1, so the last frame keeps 1/fadeOutFrames and
        // does not reach zero. The min lets overlapping fades combine.
        if (count - frame < fadeOutFrames)
            gain = std::min(gain, double(count - frame) / fadeOutFrames);
        for (int channel = 0; channel < channels; ++channel)
            samples[frame * channels + channel] *= float(gain);
    }

    float loudest = 0.0f;
    for (const float value : samples)
        loudest = std::max(loudest, std::abs(value));
    // An all-silent sound is left as it is, which avoids a division by zero. Otherwise the sound
    // is scaled after the fades, up or down to the peak.
    if (loudest > 0.0f) {
        const float scale = float(peak) / loudest;
        for (float &value : samples)
            value *= scale;
    }
}
