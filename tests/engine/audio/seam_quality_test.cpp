// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/media_helpers.h"
#include "support/window_snr.h"

#include "engine/conversion.h"
#include "engine/audio/processor_share.h"
#include "engine/audio/segment_plan.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int FrameSamples = 1024;

// Piano-like attacks placed around a seam: just before it, on it and just after it.
constexpr std::int64_t AttackOffsets[] = {-4096, -700, -64, 0, 200, 1024, 2500, 9000, 30000};

/**
 * Music-like stereo: quiet pink-ish noise, a held tone, and at each given sample a piano-like note
 * (a few harmonics with a sharp onset and an exponential decay), as 16-bit WAV bytes.
 */
QByteArray MusicWithAttacks(std::int64_t samples, const std::vector<std::int64_t> &attacks)
{
    std::vector<double> left(static_cast<std::size_t>(samples)), right(left.size());
    std::mt19937 random(11);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0; // Paul Kellet's economy pink filter
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double w = white(random);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        const double pink = (b0 + b1 + b2 + w * 0.1848) * 0.02;
        const double tone = 0.1 * std::sin(2 * M_PI * 523.25 * static_cast<double>(i) / Rate);
        left[i] = pink + tone;
        right[i] = pink * 0.8 + tone * 0.9;
    }
    int note = 0;
    for (const std::int64_t at : attacks) {
        const double pitch = 220.0 * std::pow(2.0, (note++ % 12) / 12.0);
        const auto length = static_cast<std::int64_t>(Rate * 1.5);
        for (std::int64_t n = 0; n < length && at + n < samples; ++n) {
            if (at + n < 0)
                continue;
            const double t = static_cast<double>(n) / Rate;
            double value = 0;
            for (int harmonic = 1; harmonic <= 6; ++harmonic)
                value += std::sin(2 * M_PI * pitch * harmonic * t) / harmonic * std::exp(-t * (3.0 + harmonic));
            value *= 0.35 * std::min(1.0, t * Rate / 20.0); // a 20-sample onset
            left[static_cast<std::size_t>(at + n)] += value;
            right[static_cast<std::size_t>(at + n)] += value * 0.7;
        }
    }
    QByteArray pcm;
    pcm.reserve(static_cast<int>(samples * 4));
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (const double value : {left[i], right[i]}) {
            const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
            pcm.append(static_cast<char>(sample & 0xFF)).append(static_cast<char>((sample >> 8) & 0xFF));
        }
    }
    QByteArray wav("RIFF....WAVEfmt ");
    const auto put32 = [&wav](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            wav.append(static_cast<char>((value >> shift) & 0xFF));
    };
    const auto put16 = [&wav](std::uint16_t value) {
        wav.append(static_cast<char>(value & 0xFF)).append(static_cast<char>(value >> 8));
    };
    put32(16);
    put16(1);
    put16(2);
    put32(Rate);
    put32(Rate * 4);
    put16(4);
    put16(16);
    wav.append("data");
    put32(static_cast<std::uint32_t>(pcm.size()));
    wav.append(pcm);
    const auto riff = static_cast<std::uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return wav;
}

TEST(SeamQuality, EverySeamIsAsCleanAsTheWholeEncodeWithAttacksAroundIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Just past the length from which a source is cut: the plan's real segments and overlap.
    const std::int64_t frames = engine::SegmentedFromFrames + 40;
    const engine::SegmentPlan plan = engine::PlanSegments(frames);
    ASSERT_TRUE(plan.segmented());
    std::vector<std::int64_t> seams, attacks;
    for (std::int64_t segment = 1; segment < plan.count; ++segment) {
        // The frame before a segment's first is where the two encoders' blocks overlap and add.
        seams.push_back((segment * plan.segmentFrames - 1) * FrameSamples);
        for (const std::int64_t offset : AttackOffsets)
            attacks.push_back(seams.back() + offset);
    }
    const QString source = folder.filePath(QStringLiteral("music.wav"));
    ASSERT_TRUE(WriteBytes(source, MusicWithAttacks(frames * FrameSamples - 300, attacks)));

    engine::ConversionRequest request;
    request.source = QFile::encodeName(source).toStdString();
    request.destination = QFile::encodeName(folder.filePath(QStringLiteral("segmented.m4a"))).toStdString();
    request.format = engine::OutputFormat::Mp4;
    request.processors = std::make_shared<engine::ProcessorShare>(2);
    request.processors->tryTake();
    const engine::ConversionResult segmented = engine::Convert(request);
    ASSERT_TRUE(segmented.converted()) << segmented.reason;
    const QString whole = folder.filePath(QStringLiteral("whole.m4a"));
    const ProcessResult ffmpeg
        = RunProcess(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-y", "-i", source, "-c:a", "aac", "-b:a", "128k", whole});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.standardError.constData();

    // The control: the source encoded whole by an encoder started 2,205 frames in (51.2 s, a whole
    // number of windows), which differs from the whole encode window by window by chance alone.
    constexpr int Window = Rate / 10;
    constexpr std::int64_t ShiftFrames = 2205;
    constexpr std::size_t ShiftWindows = ShiftFrames * FrameSamples / Window;
    const QString shifted = folder.filePath(QStringLiteral("shifted.m4a"));
    const ProcessResult control = RunProcess(QStringLiteral("ffmpeg"),
                                             {"-nostdin", "-v", "error", "-y", "-i", source, "-af",
                                              QStringLiteral("atrim=start_sample=%1").arg(ShiftFrames * FrameSamples),
                                              "-c:a", "aac", "-b:a", "128k", shifted});
    ASSERT_EQ(control.exitCode, 0) << control.standardError.constData();

    const DecodedAudio original = DecodeAudio(source.toStdString());
    const DecodedAudio cut = DecodeAudio(request.destination.string());
    const DecodedAudio reference = DecodeAudio(whole.toStdString());
    const DecodedAudio chance = DecodeAudio(shifted.toStdString());
    ASSERT_TRUE(original.ok() && cut.ok() && reference.ok() && chance.ok());
    ASSERT_EQ(cut.frames(), reference.frames());
    const std::vector<double> cutSnr = WindowSnrDb(original, cut, Window);
    const std::vector<double> wholeSnr = WindowSnrDb(original, reference, Window);
    std::vector<double> chanceSnr(ShiftWindows, std::nan(""));
    for (const double snr : WindowSnrDb(AudioFrom(original, ShiftFrames * FrameSamples), chance, Window))
        chanceSnr.push_back(snr);
    EXPECT_NEAR(MedianDb(cutSnr), MedianDb(wholeSnr), 0.2);
    const std::vector<double> difference = DifferenceDb(cutSnr, wholeSnr);
    const SeamSummary summary = SummarizeSeams(difference, Window, Rate, seams);
    const SeamSummary byChance = SummarizeSeams(DifferenceDb(chanceSnr, wholeSnr), Window, Rate, seams);
    // The mean difference of the windows in the second after each seam, the worst of them.
    double worstMeanAfter = 0;
    for (const std::int64_t seam : seams) {
        double sum = 0;
        int count = 0;
        for (auto w = static_cast<std::size_t>(seam / Window);
             w < difference.size() && static_cast<std::int64_t>(w) * Window < seam + Rate; ++w) {
            if (!std::isnan(difference[w])) {
                sum += difference[w];
                ++count;
            }
        }
        ASSERT_GT(count, 0);
        worstMeanAfter = std::min(worstMeanAfter, sum / count);
    }
    std::printf("median %.2f dB (whole %.2f); worst seam window %+.2f dB; in the second after: worst mean %+.2f dB, "
                "worst window %+.2f dB (an encoder started elsewhere, there: %+.2f dB)\n",
                MedianDb(cutSnr), MedianDb(wholeSnr), summary.worstSeamWindowDb, worstMeanAfter,
                summary.worstAfterSeamDb, byChance.worstAfterSeamDb);
    EXPECT_EQ(summary.seams, static_cast<int>(seams.size()));
    EXPECT_GE(summary.worstSeamWindowDb, -1.0) << "at the seam at sample " << summary.worstSeamSample;
    EXPECT_GE(worstMeanAfter, -1.0);
    // Single windows with sharp attacks differ between any two encodes by chance: each window in the
    // second after a seam is held to 1 dB, or to what an encoder started elsewhere gives in the
    // worst of them, less half a dB.
    EXPECT_GE(summary.worstAfterSeamDb, std::min(-1.0, byChance.worstAfterSeamDb - 0.5))
        << "after the seam at sample " << summary.worstAfterSeamSample;
}

} // namespace
