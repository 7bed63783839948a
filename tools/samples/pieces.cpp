// SPDX-License-Identifier: GPL-3.0-or-later
#include "pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
constexpr double TwoPi = 2 * std::numbers::pi;

double NoteFrequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// A struck, electric-piano-like tone: the upper harmonics die away first.
auto Struck(double frequency, double amplitude, double decay)
{
    return [=](double t) {
        const double attack = std::min(1.0, t / 0.008);
        double value = std::sin(TwoPi * frequency * t) * std::exp(-t / decay);
        value += 0.35 * std::sin(TwoPi * 2 * frequency * t) * std::exp(-t / (decay * 0.4));
        value += 0.12 * std::sin(TwoPi * 3 * frequency * t) * std::exp(-t / (decay * 0.2));
        return amplitude * attack * value;
    };
}

// A bell: partials at inharmonic ratios, each with its own decay.
auto Bell(double frequency, double amplitude)
{
    return [=](double t) {
        static constexpr std::array<double, 4> Ratio{1.0, 2.0, 2.76, 5.4};
        static constexpr std::array<double, 4> Level{1.0, 0.55, 0.35, 0.15};
        static constexpr std::array<double, 4> Decay{1.8, 1.0, 0.7, 0.35};
        const double attack = std::min(1.0, t / 0.003);
        double value = 0;
        for (std::size_t i = 0; i < Ratio.size(); ++i)
            value += Level[i] * std::sin(TwoPi * Ratio[i] * frequency * t) * std::exp(-t / Decay[i]);
        return amplitude * attack * value;
    };
}

Sound Chords()
{
    Sound sound(44100, 2, 8.0);
    // C major ninth, then F major seven with an added ninth, strummed from low to high.
    const std::array<std::array<int, 5>, 2> chords{{{48, 55, 64, 71, 74}, {41, 53, 57, 64, 67}}};
    for (std::size_t c = 0; c < chords.size(); ++c) {
        for (std::size_t n = 0; n < chords[c].size(); ++n) {
            const double pan = 0.2 + 0.15 * double(n);
            sound.mix(4.0 * double(c) + 0.03 * double(n), pan, Struck(NoteFrequency(chords[c][n]), 0.2, 2.6));
        }
    }
    sound.finish(0.0, 0.6, 0.7);
    return sound;
}

Sound Arpeggio()
{
    Sound sound(44100, 2, 8.5);
    // A minor, F major, C major, G major: two seconds each, eight notes a chord.
    const std::array<std::array<int, 3>, 4> chords{{{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}};
    const std::array<int, 8> pattern{0, 1, 2, 3, 4, 3, 2, 1};
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const auto &chord = chords[c];
        const std::array<int, 5> tones{chord[0], chord[1], chord[2], chord[0] + 12, chord[1] + 12};
        const double start = 2.0 * double(c);
        sound.mix(start, 0.5, Struck(NoteFrequency(chord[0] - 12), 0.35, 1.5));
        for (std::size_t step = 0; step < pattern.size(); ++step) {
            const double pan = step % 2 == 0 ? 0.3 : 0.7;
            sound.mix(start + 0.25 * double(step), pan, Struck(NoteFrequency(tones[pattern[step]]), 0.25, 0.45));
        }
    }
    sound.finish(0.0, 0.5, 0.7);
    return sound;
}

Sound Sweep()
{
    const double length = 7.0;
    Sound sound(44100, 2, length);
    // From 220 Hz up two octaves; the phase is the integral of the rising frequency.
    const auto rising = [length](double startFrequency, double amplitude) {
        return [=](double t) {
            const double phase = TwoPi * startFrequency * length / std::log(4.0) * (std::pow(4.0, t / length) - 1.0);
            const double tremolo = 1.0 + 0.15 * std::sin(TwoPi * 4.0 * t);
            return amplitude * tremolo * std::sin(phase);
        };
    };
    sound.mix(0.0, 0.25, rising(220.0, 0.5));
    sound.mix(0.0, 0.75, rising(330.0, 0.3));
    sound.finish(0.6, 0.9, 0.7);
    return sound;
}

Sound Bells()
{
    Sound sound(22050, 1, 7.0);
    // A pentatonic tune in C that ends on a long ringing note.
    const std::array<int, 9> notes{72, 76, 79, 84, 81, 79, 76, 74, 72};
    const std::array<double, 9> starts{0.0, 0.5, 1.0, 1.5, 2.25, 2.75, 3.25, 3.75, 4.5};
    for (std::size_t i = 0; i < notes.size(); ++i)
        sound.mix(starts[i], 0.5, Bell(NoteFrequency(notes[i]), 0.4));
    sound.finish(0.0, 0.8, 0.7);
    return sound;
}
} // namespace

std::optional<Sound> ComposePiece(const std::string &name)
{
    if (name == "chords")
        return Chords();
    if (name == "arpeggio")
        return Arpeggio();
    if (name == "sweep")
        return Sweep();
    if (name == "bells")
        return Bells();
    return std::nullopt;
}
