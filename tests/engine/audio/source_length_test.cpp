// SPDX-License-Identifier: GPL-3.0-or-later
// The length a result declares: the samples FFmpeg decodes from the source, whatever made it and
// whether it says its own delay and padding, and never the bytes of a tag after the audio.
#include "result_probes.h"
#include "synthesized_sources.h"
#include "tag_bytes.h"

#include "support/media_helpers.h"

#include <gtest/gtest.h>

namespace {

class SourceLength : public SynthesizedSources
{ };

TEST_F(SourceLength, M4aDeclaresTheSamplesFfmpegDecodesFromTheSource)
{
    const struct
    {
        const char *name;
        int rate;
        int channels;
        int samples; // none a whole millisecond
        QStringList lame; // "-t": no LAME/Xing header, so the decoder keeps the encoder's delay
        const char *codec; // made by ffmpeg instead of lame
        bool gapless; // FFmpeg decodes exactly the samples the source was made from
    } cases[] = {
        // At 8 kHz mono lame's frames are too small for its header: whole frames are decoded.
        {"8k mono", 8000, 1, 23457, {}, nullptr, false},
        {"22k stereo", 22050, 2, 33337, {}, nullptr, true},
        {"44k stereo", 44100, 2, 81061, {}, nullptr, true},
        {"48k mono", 48000, 1, 100003, {}, nullptr, true},
        {"44k no LAME tag", 44100, 2, 60013, {"-t"}, nullptr, false},
        {"22k mono no LAME tag", 22050, 1, 30011, {"-t"}, nullptr, false},
        {"48k MP2", 48000, 2, 50001, {}, "mp2", false},
        {"44k FLAC", 44100, 1, 70001, {}, "flac", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString source = mp3(QStringLiteral("%1.mp3").arg(c.name), c.rate, c.channels, c.samples, c.lame);
        if (c.codec)
            source
                = ffmpeg({"-i", source + ".wav", "-c:a", c.codec, path(QStringLiteral("%1.%2").arg(c.name, c.codec))});
        const QString m4a = path(QStringLiteral("%1.m4a").arg(c.name));
        const engine::ConversionResult result = convert(source, m4a, engine::OutputFormat::Mp4);
        ASSERT_TRUE(result.converted()) << result.reason;
        const qint64 decoded = FfmpegDecodedFrames(source);
        ASSERT_GT(decoded, 0);
        if (c.gapless) {
            EXPECT_EQ(decoded, c.samples);
        } else {
            EXPECT_GT(decoded, c.samples);
        }
        const ProcessResult probe = RunProcess(QStringLiteral("ffprobe"),
                                               {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                "stream=duration_ts,time_base", "-of", "compact=p=0:nk=0", m4a});
        EXPECT_EQ(QString::fromUtf8(probe.standardOutput).trimmed(),
                  QStringLiteral("time_base=1/%1|duration_ts=%2").arg(c.rate).arg(decoded));
    }
}

// Taggers keep covers in APEv2 tags as binary items, whose bytes the MP3 reader would take for audio.
TEST_F(SourceLength, AnApeTagAfterTheAudioIsNeverDecoded)
{
    constexpr int Samples = 81061;
    const QByteArray audio = ReadBytes(mp3("song.mp3", 44100, 2, Samples));
    const QByteArray cover = picture("cover art.jpg", "testsrc=s=64x48");
    // Whole MPEG frames of another sound, and the same cut short and out of step.
    const QByteArray frames = ReadBytes(mp3("other.mp3", 44100, 2, 11025, {"-t"}));
    ASSERT_FALSE(audio.isEmpty());
    ASSERT_FALSE(frames.isEmpty());
    const struct
    {
        const char *name;
        QByteArray item;
    } cases[] = {
        {"a cover", QByteArray("cover.jpg", 10) + cover},
        {"whole frames", frames},
        {"frames cut short", "x" + frames.left(frames.size() - 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QStringLiteral("%1.mp3").arg(c.name));
        ASSERT_TRUE(WriteBytes(source, audio + ApeTag({{"Cover Art (Front)", c.item}}, 2) + Id3v1Tag("V1", "", 1)));
        const QString m4a = source + ".m4a";
        const engine::ConversionResult result = convert(source, m4a, engine::OutputFormat::Mp4);
        ASSERT_TRUE(result.converted()) << result.reason;
        const ProcessResult probe = RunProcess(
            QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", m4a});
        EXPECT_EQ(QString::fromUtf8(probe.standardOutput).trimmed(), QString::number(Samples));
        EXPECT_TRUE(FormatTags(m4a).contains(QStringLiteral("title=V1")));
    }
}

} // namespace
