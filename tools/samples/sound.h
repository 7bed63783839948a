// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <vector>

/** A piece of sound in floating point, channels interleaved, nominally within -1..1. */
struct Sound
{
    int sampleRate = 44100;
    int channels = 2;
    std::vector<float> samples;

    Sound(int rate, int channelCount, double seconds);

    long frames() const { return long(samples.size()) / channels; }
    double seconds() const { return double(frames()) / sampleRate; }

    /** Adds a mono voice at a stereo position (0 left, 0.5 centre, 1 right), from a start time on. */
    template<class Voice> void mix(double startSeconds, double pan, Voice voice)
    {
        const long first = long(startSeconds * sampleRate);
        const double left = channels == 1 ? 1.0 : std::sqrt(1.0 - pan);
        const double right = std::sqrt(pan);
        for (long frame = first > 0 ? first : 0; frame < frames(); ++frame) {
            const float value = float(voice(double(frame - first) / sampleRate));
            samples[frame * channels] += float(left) * value;
            if (channels == 2)
                samples[frame * channels + 1] += float(right) * value;
        }
    }

    /** Fades in and out over the given times and scales the loudest sample to the peak level. */
    void finish(double fadeIn, double fadeOut, double peak);
};
