// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over MPEG frame headers that counts what a source holds without decoding it:
// MP3 files made by lame, in every MPEG version, with tags and junk before the audio,
// joined at a change of sample rate, and files that are not MPEG audio.
#include "engine/bitstream/mpeg_frame_scan.h"
#include "support/media_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
engine::MpegFrameScan ScanFile(const QString &path)
{
    return engine::ScanMpegFrames(QFile::encodeName(path).toStdString());
}

engine::MpegFrameScan ScanBytes(const QByteArray &bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scanned"));
    return WriteBytes(path, bytes) ? ScanFile(path) : engine::MpegFrameScan{};
}

/** The samples per channel that ffmpeg decodes from a file; -1 when it cannot. */
qint64 FfmpegDecodedSamples(const QString &path, int channels)
{
    QTemporaryDir scratch;
    const QString raw = scratch.filePath(QStringLiteral("decoded.raw"));
    const ProcessResult run
        = RunProcess(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "s16le", "-c:a", "pcm_s16le", raw});
    if (!run.finished || run.exitCode != 0)
        return -1;
    return QFileInfo(raw).size() / (2 * channels);
}

struct SourceCase
{
    const char *name;
    SineWav tone;
    QStringList lameOptions;
    QByteArray before; // bytes put before the audio
};

class MpegFrameScanTest : public ::testing::TestWithParam<SourceCase>
{
protected:
    QTemporaryDir folder_;
};

TEST_P(MpegFrameScanTest, CountsWhatADecoderDelivers)
{
    const SourceCase &source = GetParam();
    const QString wav = folder_.filePath(QStringLiteral("tone.wav"));
    const QString encoded = folder_.filePath(QStringLiteral("encoded.mp3"));
    const QString mp3 = folder_.filePath(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes(source.tone)));
    ASSERT_TRUE(EncodeMp3(wav, encoded, source.lameOptions));
    ASSERT_TRUE(WriteBytes(mp3, source.before + ReadBytes(encoded)));

    const engine::MpegFrameScan scan = ScanFile(mp3);
    ASSERT_GT(scan.frames, 0);
    EXPECT_FALSE(scan.truncated);
    // What ffmpeg decodes from the original, honouring a gapless header.
    EXPECT_NEAR(scan.seconds * source.tone.sampleRate, double(FfmpegDecodedSamples(encoded, source.tone.channels)),
                0.5);
}

QByteArray Id3v2Tag(int bodySize)
{
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((bodySize >> shift) & 0x7F);
    return tag + QByteArray(bodySize, '\x00');
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MpegFrameScanTest,
    ::testing::Values(SourceCase{"cbr_44k_stereo", {44100, 2, 3.0}, {}, {}},
                      SourceCase{"vbr_48k_stereo", {48000, 2, 2.5}, {"-V", "4"}, {}},
                      SourceCase{"mpeg2_22k_mono", {22050, 1, 2.0}, {}, {}},
                      SourceCase{"mpeg25_8k_mono", {8000, 1, 1.5}, {"-b", "16"}, {}},
                      SourceCase{"id3v2_tag_then_junk", {44100, 2, 1.0}, {}, Id3v2Tag(5000) + "junk\xff\xfb junk"}),
    [](const ::testing::TestParamInfo<SourceCase> &param) { return std::string(param.param.name); });

TEST(MpegFrameScanOf, FindsNoAudioInWhatIsNotMpeg)
{
    QByteArray random(64 * 1024, '\0');
    quint32 state = 12345;
    for (char &byte : random) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    const QByteArray wav = SineWavBytes({44100, 2, 0.5});
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("just some text\n"), QByteArray(1 << 20, '\0'), random, wav})
        EXPECT_EQ(ScanBytes(bytes).frames, 0) << bytes.left(16).toHex().constData();
}

TEST(MpegFrameScanOf, ARateChangeCountsEachPartAtItsOwnRate)
{
    QTemporaryDir folder;
    QByteArray joined;
    for (const SineWav &tone : {SineWav{44100, 2, 3.0}, SineWav{22050, 2, 4.0}}) {
        const QString wav = folder.filePath(QStringLiteral("part.wav"));
        const QString mp3 = folder.filePath(QStringLiteral("part.mp3"));
        ASSERT_TRUE(WriteBytes(wav, SineWavBytes(tone)));
        ASSERT_TRUE(EncodeMp3(wav, mp3));
        joined += ReadBytes(mp3);
    }
    const engine::MpegFrameScan scan = ScanBytes(joined);
    // 7 seconds, and the second part's delay, padding and header frame.
    EXPECT_NEAR(scan.seconds, 7.0, 4 * 1152 / 44100.0);
}

} // namespace
