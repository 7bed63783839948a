// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
}

namespace engine {

// The libebur128 handle lives behind this type so that the header needs no libebur128 declaration;
// ebur128_destroy takes the pointer's address, frees the state and nulls it.
struct LoudnessMeter::State
{
    ebur128_state *meter = nullptr;
    ~State() { ebur128_destroy(&meter); }
};

namespace {

// Sample-peak mode is what SamplePeak reads; histogram mode bins block energies instead of keeping
// a list that grows with the audio's length.
constexpr int Mode = EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_HISTOGRAM;

int SpeakerOf(AVChannel channel)
{
    // Side and back channels both count as the left or right surround; the low-frequency channel
    // is marked unused, so it adds nothing to the loudness.
    switch (channel) {
    case AV_CHAN_FRONT_LEFT: return EBUR128_LEFT;
    case AV_CHAN_FRONT_RIGHT: return EBUR128_RIGHT;
    case AV_CHAN_FRONT_CENTER: return EBUR128_CENTER;
    case AV_CHAN_LOW_FREQUENCY: return EBUR128_UNUSED;
    case AV_CHAN_BACK_LEFT:
    case AV_CHAN_SIDE_LEFT: return EBUR128_LEFT_SURROUND;
    case AV_CHAN_BACK_RIGHT:
    case AV_CHAN_SIDE_RIGHT: return EBUR128_RIGHT_SURROUND;
    default: return EBUR128_CENTER; // weighted 1.0, as R128 weights every other front channel
    }
}

// A channel whose peak query fails is skipped, so it counts as 0; with no samples added the result
// is 0.
double SamplePeak(ebur128_state *state)
{
    double peak = 0;
    for (unsigned int channel = 0; channel < state->channels; ++channel) {
        double channelPeak = 0;
        if (ebur128_sample_peak(state, channel, &channelPeak) == EBUR128_SUCCESS)
            peak = std::max(peak, channelPeak);
    }
    return peak;
}

} // namespace

LoudnessMeter::LoudnessMeter(int sampleRate, const AVChannelLayout &layout)
    : state_(std::make_unique<State>())
{
    const int channels = layout.nb_channels;
    state_->meter = ebur128_init(static_cast<unsigned int>(channels), static_cast<unsigned long>(sampleRate), Mode);
    // ebur128_init gives null when it refuses the channel count or rate; the State destructor
    // still runs on the null pointer when the throw unwinds state_.
    if (!state_->meter)
        throw std::runtime_error("cannot measure the loudness of " + std::to_string(channels) + " channels at "
                                 + std::to_string(sampleRate) + " Hz");
    // Mono and stereo keep libebur128's own map (a mono channel weighted as one front channel).
    if (channels > 2) {
        // Channel index i gets the speaker of the layout's i-th channel, the same order in which
        // add() reads the frame's planes.
        for (int i = 0; i < channels; ++i)
            ebur128_set_channel(state_->meter, static_cast<unsigned int>(i),
                                SpeakerOf(av_channel_layout_channel_from_index(&layout, static_cast<unsigned>(i))));
    }
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const AVFrame *frame)
{
    const auto channels = static_cast<std::size_t>(state_->meter->channels);
    const auto samples = static_cast<std::size_t>(frame->nb_samples);
    // The buffer is a member so its capacity carries over between frames; a frame no larger than
    // an earlier one causes no allocation.
    interleaved_.resize(channels * samples);
    // Plane sample i of channel c lands at i * channels + c: for stereo with 3 samples the buffer
    // reads L0 R0 L1 R1 L2 R2.
    for (std::size_t channel = 0; channel < channels; ++channel) {
        const auto *plane = reinterpret_cast<const float *>(frame->extended_data[channel]);
        for (std::size_t i = 0; i < samples; ++i)
            interleaved_[i * channels + channel] = plane[i];
    }
    if (ebur128_add_frames_float(state_->meter, interleaved_.data(), samples) != EBUR128_SUCCESS)
        throw std::runtime_error("cannot measure the loudness: out of memory");
}

// The part is owned from here on; its blocks and peak join this meter's in measured() and
// Together().
void LoudnessMeter::adopt(std::unique_ptr<LoudnessMeter> part)
{
    parts_.push_back(std::move(part));
}

// Depth first: this meter, then each part in adoption order with its own parts; a meter passed
// twice to Together is counted twice.
void LoudnessMeter::collect(std::vector<const LoudnessMeter *> &meters) const
{
    meters.push_back(this);
    for (const std::unique_ptr<LoudnessMeter> &part : parts_)
        part->collect(meters);
}

Loudness LoudnessMeter::measured() const
{
    // Going through Together means the adopted parts are included, not only the frames added to
    // this meter.
    return Together({this});
}

Loudness LoudnessMeter::Together(const std::vector<const LoudnessMeter *> &meters)
{
    std::vector<const LoudnessMeter *> all;
    for (const LoudnessMeter *meter : meters)
        meter->collect(all);
    std::vector<ebur128_state *> states;
    Loudness loudness;
    for (const LoudnessMeter *meter : all) {
        states.push_back(meter->state_->meter);
        // Peaks are kept per meter, so the overall peak is the highest among this meter and every
        // collected part.
        loudness.samplePeak = std::max(loudness.samplePeak, SamplePeak(meter->state_->meter));
    }
    // The gating runs over the blocks of all states at once, so the result is the loudness of the
    // joined audio, not an average of each meter's.
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &loudness.integratedLufs) != EBUR128_SUCCESS)
        throw std::runtime_error("cannot measure the loudness");
    return loudness;
}

} // namespace engine
