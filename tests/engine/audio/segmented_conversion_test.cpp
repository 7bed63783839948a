// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/media_helpers.h"

#include "engine/audio/aac_encoder.h"
#include "engine/conversion.h"
#include "engine/audio/packet_index.h"
#include "engine/audio/processor_share.h"
#include "engine/audio/sample_queue.h"
#include "engine/audio/segment_plan.h"
#include "engine/audio/segment_reader.h"
#include "engine/audio/source_decoder.h"
#include "platform/read_only_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// Encodes the name with QFile::encodeName, the local 8-bit file-name encoding, so a path with
// non-ASCII characters reaches the engine as the bytes the filesystem uses.
std::filesystem::path Path(const QString &file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

// PlanSegments counts AAC frames of 1024 samples. For example, 77520 frames are 77520 × 1024 /
// 44100 = 1800 s, and they split into exactly 10 segments of 7752.
TEST(SegmentPlan, WholeBelowTheThresholdElseAnEvenCountOfEqualSegments)
{
    EXPECT_FALSE(engine::PlanSegments(0).segmented());
    EXPECT_FALSE(engine::PlanSegments(engine::SegmentedFromFrames - 1).segmented());
    // 30 minutes at 44.1 kHz.
    EXPECT_EQ(engine::PlanSegments(77520), (engine::SegmentPlan{10, 7752, engine::SegmentOverlapFrames}));
    // Each step grows the length by 9/8 and adds 7, so every size from the threshold up to two
    // million frames is sampled geometrically. The last two checks require the fewest segments
    // that cover the length, so the last segment is never empty.
    for (std::int64_t frames = engine::SegmentedFromFrames; frames < 2'000'000; frames = frames * 9 / 8 + 7) {
        const engine::SegmentPlan plan = engine::PlanSegments(frames);
        SCOPED_TRACE(frames);
        EXPECT_EQ(plan.count % 2, 0);
        EXPECT_LE(plan.segmentFrames, engine::TargetSegmentFrames);
        EXPECT_GT(plan.segmentFrames, 4 * plan.overlapFrames);
        EXPECT_LT((plan.count - 1) * plan.segmentFrames, frames);
        EXPECT_GE(plan.count * plan.segmentFrames, frames);
    }
}

// Every test gets a fresh temporary folder. Sources, results and references all go in it, and
// entries() inspects what is left there.
class SegmentedConversion : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    // Stops the test before anything is written when the temporary folder could not be made.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    // Pink noise under a tone with a click every 0.7 s, `samples` long: every band busy, and transients.
    QString wav(const QString &name, int rate, int channels, qint64 samples) const
    {
        const QString file = path(name);
        // Mixes the two lavfi inputs without normalising and halves the level. It adds a 4 ms
        // burst of 3 kHz at the start of every 0.7 s, then cuts at exactly `samples` samples per
        // channel.
        const QString filter = QStringLiteral("[0][1]amix=inputs=2:normalize=0,volume=0.5,"
                                              "aeval='val(0)+if(lt(mod(t,0.7),0.004),0.4*sin(2*PI*3000*t),0)'"
                                              ":c=same,atrim=end_sample=%1")
                                   .arg(samples);
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A failed run is recorded, and the path is still returned.
        const ProcessResult run
            = RunProcess(QStringLiteral("ffmpeg"),
                         {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          QStringLiteral("anoisesrc=color=pink:amplitude=0.2:seed=7:sample_rate=%1").arg(rate), "-f",
                          "lavfi", "-i", QStringLiteral("sine=frequency=523:sample_rate=%1").arg(rate),
                          "-filter_complex", filter, "-ac", QString::number(channels), "-c:a", "pcm_s16le", file});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        return file;
    }

    // `options` go to EncodeMp3 as given. The intermediate WAV is removed so that only the MP3
    // stays in the folder.
    QString mp3(const QString &name, int rate, int channels, qint64 samples, const QStringList &options = {}) const
    {
        const QString source = wav(name + ".wav", rate, channels, samples);
        const QString file = path(name);
        EXPECT_TRUE(EncodeMp3(source, file, options));
        QFile::remove(source);
        return file;
    }

    // An explicit plan fixes the segment count, the frames per segment and the overlap frames. The
    // tests below use both std::nullopt and a default SegmentPlan for whole encodes.
    engine::ConversionResult convert(const QString &source, const QString &destination,
                                     std::optional<engine::SegmentPlan> plan, int processors = 2,
                                     engine::OutputFormat format = engine::OutputFormat::Adts,
                                     const std::atomic<bool> *stop = nullptr, bool measureLoudness = false) const
    {
        engine::ConversionRequest request;
        request.source = Path(source);
        request.destination = Path(destination);
        request.format = format;
        request.segmentPlan = plan;
        request.stop = stop;
        request.measureLoudness = measureLoudness;
        request.processors = std::make_shared<engine::ProcessorShare>(processors);
        // tryTake is called once on the new share before Convert runs, and its result is not
        // checked.
        request.processors->tryTake();
        return engine::Convert(request);
    }

    // What ffmpeg -c:a aac makes of the source, in the result's format.
    QString ffmpegResult(const QString &source, const QString &name) const
    {
        const QString file = path(name);
        // ffmpeg picks the container from the name's extension, so ".aac" gives ADTS and ".m4a"
        // gives MP4. Both are encoded at 128 kbit/s.
        const ProcessResult run
            = RunProcess(QStringLiteral("ffmpeg"),
                         {"-nostdin", "-v", "error", "-y", "-i", source, "-c:a", "aac", "-b:a", "128k", file});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        return file;
    }

    QStringList entries() const
    {
        // Hidden files are listed too, so a leftover hidden temporary would fail the stop test's
        // comparison.
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// The source's samples from `first` on as planar float frames of 1024: from the whole decoder, or
// from a reader started there.
std::vector<float> Decoded(const QString &source, std::int64_t first, bool reader)
{
    // One opened file is shared by the decoder that supplies the codec parameters and, on the
    // reader path, by the indexing decoder and the reader.
    const platform::ReadOnlyFile file(Path(source));
    engine::SourceDecoder decoder(file, Path(source));
    const AVCodecContext *codec = decoder.codec();
    AVChannelLayout layout{};
    // The queue is given the default layout for the source's channel count, so both paths regroup
    // into the same layout.
    av_channel_layout_default(&layout, codec->ch_layout.nb_channels);
    engine::SampleQueue queue(codec->sample_rate, layout, 1024);
    std::vector<float> samples;
    // Appends each channel's plane in turn for every queued frame. Two results are therefore equal
    // only when they are cut into the same 1024-sample frames at the same places.
    const auto take = [&] {
        while (AVFrame *frame = queue.pop()) {
            for (int c = 0; c < layout.nb_channels; ++c) {
                const auto *plane = reinterpret_cast<const float *>(frame->extended_data[c]);
                samples.insert(samples.end(), plane, plane + frame->nb_samples);
            }
        }
    };
    if (reader) {
        engine::SourceDecoder indexing(file, Path(source));
        const std::optional<engine::PacketIndex> index = engine::IndexPackets(indexing, file, nullptr);
        // When indexing fails, an empty vector comes back. The test has already asserted that the
        // whole decode is not empty, so the comparison then fails.
        if (!index)
            return {};
        engine::SegmentReader segment(file, *index, first, {});
        while (segment.readNext([&](const AVFrame *frame, int skip) { queue.push(frame, skip); }))
            take();
    } else {
        // The whole decode from the start, but the first samples.
        std::int64_t toSkip = first;
        // Drops the first `first` samples across decoded frames. With 1152-sample frames and first
        // = 575, the first frame is pushed skipping 575 and giving 577 samples. With first = 1152,
        // the first frame is consumed whole and not pushed, and later frames are pushed with a
        // skip of 0.
        while (decoder.decodeNext([&](const AVFrame *frame) {
            const int skip = static_cast<int>(std::min<std::int64_t>(toSkip, frame->nb_samples));
            toSkip -= skip;
            if (skip < frame->nb_samples)
                queue.push(frame, skip);
        }))
            take();
    }
    // Draining hands on the final partial frame, which the last take then collects.
    queue.drain();
    take();
    return samples;
}

TEST_F(SegmentedConversion, AReaderStartedAnywhereGivesWhatTheWholeDecodeGivesThere)
{
    struct Case
    {
        const char *name;
        QString source;
    };
    // The 300 extra samples keep the end off a frame boundary.
    const qint64 length = 20 * 44100 + 300;
    const Case cases[] = {
        {"MP3 44.1 kHz stereo with a gapless header", mp3("gapless.mp3", 44100, 2, length)},
        {"MP3 without a gapless header", mp3("plain.mp3", 44100, 2, length, {"-t"})},
        {"MP3 8 kHz mono, 576-sample frames", mp3("low.mp3", 8000, 1, 8000 * 20 + 77, {"-m", "m"})},
        {"MP3 32 kbit/s (a deep bit reservoir)", mp3("thin.mp3", 44100, 2, length, {"-b", "32"})},
        {"WAV", wav("pcm.wav", 48000, 2, 48000 * 5 + 11)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> whole = Decoded(c.source, 0, false);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(Decoded(c.source, 0, true), whole);
        // The starts cover the second sample and a point inside the first MPEG frame. 1152 is one
        // frame at 44.1 kHz and two of the 576-sample frames at 8 kHz. The last two starts lie
        // deep in each source; the WAV holds 240011 samples.
        for (const std::int64_t first : {1LL, 575LL, 1152LL, 100'003LL, 150'000LL}) {
            SCOPED_TRACE(first);
            // Compared as the decoders hand them on: whole frames of 1024 from the first sample.
            EXPECT_TRUE(Decoded(c.source, first, true) == Decoded(c.source, first, false));
        }
    }
}

// Samples the .m4a's edit list declares, and the ADTS frames an .aac holds, by ffprobe.
qint64 DeclaredSamples(const QString &m4a)
{
    // A failed probe gives -1, so it can never match a real sample count.
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", m4a});
    return run.exitCode == 0 ? run.standardOutput.trimmed().toLongLong() : -1;
}

TEST_F(SegmentedConversion, LengthsAreExactWhereverTheSourceEnds)
{
    // Four segments of 40 frames, each seeing 8 frames before it: seams at frames 40, 80 and 120.
    const engine::SegmentPlan plan{4, 40, 8};
    struct Case
    {
        const char *name;
        qint64 samples;
    };
    const Case cases[] = {
        {"inside a frame of the last segment", 150 * 1024 + 333},
        {"inside the overlap before the last seam", 116 * 1024 + 17},
        {"one frame past the last seam", 121 * 1024},
        {"exactly at the last seam", 120 * 1024},
        {"past the planned end", 190 * 1024 + 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the same names. ffmpeg's -y and the conversions overwrite the previous
        // case's files.
        const QString source = wav(QStringLiteral("source.wav"), 44100, 2, c.samples);
        const QString aac = path(QStringLiteral("segmented.aac"));
        const QString m4a = path(QStringLiteral("segmented.m4a"));
        ASSERT_TRUE(convert(source, aac, plan).converted());
        ASSERT_TRUE(convert(source, m4a, plan, 2, engine::OutputFormat::Mp4).converted());
        // The ADTS result must hold as many packets as ffmpeg's own whole encode of the same
        // source.
        EXPECT_EQ(ProbeAudio(aac).packets, ProbeAudio(ffmpegResult(source, QStringLiteral("whole.aac"))).packets);
        // The MP4's declared duration must equal the source's samples exactly, whatever the frame
        // padding.
        EXPECT_EQ(DeclaredSamples(m4a), c.samples);
        EXPECT_EQ(FfmpegDecodedFrames(m4a), FfmpegDecodedFrames(ffmpegResult(source, QStringLiteral("whole.m4a"))));
    }
}

TEST_F(SegmentedConversion, ASourceJustShortOfTheThresholdIsEncodedWholeAsFfmpegEncodesIt)
{
    // 8 kHz mono, whose frames are the cheapest to make and encode.
    const QString source = path(QStringLiteral("source.wav"));
    // The source is one frame below SegmentedFromFrames, the length that the plan test shows is
    // the least to be segmented.
    const ProcessResult made
        = RunProcess(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=700:sample_rate=8000",
                      "-af", QStringLiteral("atrim=end_sample=%1").arg((engine::SegmentedFromFrames - 1) * 1024),
                      "-c:a", "pcm_s16le", source});
    ASSERT_EQ(made.exitCode, 0) << made.standardError.constData();
    // The reference is encoded on the other processor meanwhile.
    QProcess whole;
    // The reference encode starts before the conversion, so both run at the same time.
    whole.start(QStringLiteral("ffmpeg"),
                {"-nostdin", "-v", "error", "-y", "-i", source, "-c:a", "aac", "-b:a", "64k", path("whole.aac")});
    const QString result = path(QStringLiteral("result.aac"));
    ASSERT_TRUE(convert(source, result, std::nullopt).converted());
    // The wait is 10 minutes, given in milliseconds.
    ASSERT_TRUE(whole.waitForFinished(10 * 60 * 1000));
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().constData();
    // The result must be byte for byte what ffmpeg makes at 64 kbit/s.
    EXPECT_TRUE(ReadBytes(result) == ReadBytes(path("whole.aac")));
}

TEST_F(SegmentedConversion, TheSameBytesHoweverManyProcessorsEncodeTheSegments)
{
    const QString source = mp3(QStringLiteral("source.mp3"), 44100, 2, 30 * 44100);
    // 30 s at 44.1 kHz is about 1292 frames. 7 × 170 = 1190 is too few and 8 × 170 = 1360 covers
    // them, so the last segment is short.
    const engine::SegmentPlan plan{8, 170, 32};
    QByteArray first;
    for (const int processors : {1, 2, 5}) {
        SCOPED_TRACE(processors);
        const QString result = path(QStringLiteral("result%1.m4a").arg(processors));
        ASSERT_TRUE(convert(source, result, plan, processors, engine::OutputFormat::Mp4).converted());
        // The first run's bytes become the reference for the later runs.
        if (first.isEmpty())
            first = ReadBytes(result);
        EXPECT_TRUE(ReadBytes(result) == first);
    }
}

TEST_F(SegmentedConversion, ASourceThatDoesNotDecodeInPiecesIsEncodedWhole)
{
    // 20 s at 44.1 kHz, then 20 s at 22.05 kHz: the later packets decode at another rate than the index says.
    const QString first = mp3(QStringLiteral("first.mp3"), 44100, 2, 20 * 44100);
    const QString second = mp3(QStringLiteral("second.mp3"), 22050, 2, 20 * 22050);
    const QString joined = path(QStringLiteral("joined.mp3"));
    ASSERT_TRUE(WriteBytes(joined, ReadBytes(first) + ReadBytes(second)));
    const QString segmented = path(QStringLiteral("segmented.aac"));
    const QString whole = path(QStringLiteral("whole.aac"));
    ASSERT_TRUE(convert(joined, segmented, engine::SegmentPlan{6, 150, 16}).converted());
    // Equal bytes with a whole encode show that the engine fell back to decoding the joined source
    // whole.
    ASSERT_TRUE(convert(joined, whole, engine::SegmentPlan{}).converted());
    EXPECT_TRUE(ReadBytes(segmented) == ReadBytes(whole));
}

TEST_F(SegmentedConversion, LoudnessMeasuredInSegmentsIsTheWholeFilesLoudness)
{
    // 40 s at 48 kHz is 1875 frames, covered by 6 × 330 = 1980 but not by 5 × 330.
    const QString source = wav(QStringLiteral("source.wav"), 48000, 2, 40 * 48000);
    const engine::ConversionResult whole = convert(source, path(QStringLiteral("whole.aac")), engine::SegmentPlan{}, 2,
                                                   engine::OutputFormat::Adts, nullptr, true);
    const engine::ConversionResult segmented
        = convert(source, path(QStringLiteral("segmented.aac")), engine::SegmentPlan{6, 330, 32}, 2,
                  engine::OutputFormat::Adts, nullptr, true);
    ASSERT_TRUE(whole.converted() && segmented.converted());
    ASSERT_TRUE(whole.loudness && segmented.loudness);
    // Integrated loudness may differ by 0.05 LU at most, but the sample peak and the duration must
    // match exactly.
    EXPECT_NEAR(segmented.loudness->measured().integratedLufs, whole.loudness->measured().integratedLufs, 0.05);
    EXPECT_EQ(segmented.loudness->measured().samplePeak, whole.loudness->measured().samplePeak);
    EXPECT_EQ(segmented.audioSeconds, whole.audioSeconds);
}

TEST_F(SegmentedConversion, AStopEndsEverySegmentWithinASecondAndLeavesNoFile)
{
    const QString source = wav(QStringLiteral("source.wav"), 44100, 2, 240 * 44100);
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point stoppedAt;
    // The stop flag is raised 500 ms into a 240 s encode. stoppedAt is written on this thread and
    // read only after join, which orders the write before the read.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stoppedAt = std::chrono::steady_clock::now();
        stop = true;
    });
    const QString result = path(QStringLiteral("result.aac"));
    const engine::ConversionResult conversion
        = convert(source, result, engine::SegmentPlan{10, 520, 64}, 3, engine::OutputFormat::Adts, &stop);
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_EQ(conversion.status, engine::ConversionResult::Status::Stopped);
    // Convert must return within one second of the flag being set.
    EXPECT_LT(ended - stoppedAt, std::chrono::seconds(1));
    // Only the source may remain, so no partial result and no temporary of any segment.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("source.wav")});
}

} // namespace
