// SPDX-License-Identifier: GPL-3.0-or-later
// The .m4a result: the MP4 muxer's edit list declares the source's exact length, and a decode
// of the result starts on the source's first sample.
#include "support/media_helpers.h"

#include "engine/conversion.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::filesystem::path Path(const QString &file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

// The first channel of what FFmpeg decodes from a file, as 16-bit samples.
std::vector<qint16> DecodedFirstChannel(const QString &file, int channels)
{
    const ProcessResult run = RunProcess(
        QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", file, "-f", "s16le", "-acodec", "pcm_s16le", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    const auto *samples = reinterpret_cast<const qint16 *>(run.standardOutput.constData());
    const std::size_t frames = static_cast<std::size_t>(run.standardOutput.size()) / (2 * channels);
    std::vector<qint16> first(frames);
    for (std::size_t i = 0; i < frames; ++i)
        first[i] = samples[i * channels];
    return first;
}

// The shift of `result` against `source` (within ±maxLag samples) where they agree best.
int BestLag(const std::vector<qint16> &source, const std::vector<qint16> &result, int maxLag)
{
    const std::size_t window = std::min<std::size_t>(16384, source.size() - 2 * maxLag);
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double score = 0;
        for (std::size_t i = maxLag; i < window + maxLag; ++i) {
            const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + lag;
            if (j >= 0 && static_cast<std::size_t>(j) < result.size())
                score += double(source[i]) * double(result[j]);
        }
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// The declared length of the audio stream in samples, with its time base.
QString DeclaredDuration(const QString &file)
{
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                          "stream=duration_ts,time_base", "-of", "compact=p=0:nk=0", file});
    return QString::fromUtf8(run.standardOutput).trimmed();
}

struct Source
{
    const char *name;
    const char *signal; // an ffmpeg lavfi source: a chirp or noise, nothing periodic
    int rate;
    int channels;
};

TEST(Mp4Output, DeclaresTheSourcesExactLengthAndStartsOnItsFirstSample)
{
    const Source sources[] = {
        {"stereo44", "aevalsrc=sin(2*PI*(200+1500*t)*t)|0.5*sin(2*PI*(900+700*t)*t):s=44100:d=3.3", 44100, 2},
        {"mono22", "aevalsrc=0.8*sin(2*PI*(100+900*t)*t):s=22050:d=2.7", 22050, 1},
        {"noise8", "anoisesrc=r=8000:a=0.5:c=pink:seed=7:d=2.9", 8000, 1},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Source &source : sources) {
        SCOPED_TRACE(source.name);
        const QString wav = folder.filePath(QString(source.name) + ".wav");
        const QString mp3 = folder.filePath(QString(source.name) + ".mp3");
        const QString m4a = folder.filePath(QString(source.name) + ".m4a");
        const ProcessResult made = RunProcess(QStringLiteral("ffmpeg"),
                                              {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source.signal,
                                               "-ac", QString::number(source.channels), wav});
        ASSERT_EQ(made.exitCode, 0) << made.standardError.constData();
        ASSERT_TRUE(EncodeMp3(wav, mp3));

        engine::ConversionRequest request;
        request.source = Path(mp3);
        request.destination = Path(m4a);
        request.format = engine::OutputFormat::Mp4;
        const engine::ConversionResult result = engine::Convert(request);
        ASSERT_TRUE(result.converted()) << result.reason;
        EXPECT_EQ(result.sampleRate, source.rate);

        const qint64 sourceSamples = FfmpegDecodedFrames(mp3);
        ASSERT_GT(sourceSamples, 0);
        EXPECT_EQ(DeclaredDuration(m4a),
                  QStringLiteral("time_base=1/%1|duration_ts=%2").arg(source.rate).arg(sourceSamples));

        const std::vector<qint16> before = DecodedFirstChannel(mp3, source.channels);
        const std::vector<qint16> after = DecodedFirstChannel(m4a, source.channels);
        // The decoder applies the edit list's start, not its end: the decode ends on a whole frame.
        EXPECT_GE(static_cast<qint64>(after.size()), sourceSamples);
        EXPECT_LT(static_cast<qint64>(after.size()), sourceSamples + 1024);
        EXPECT_EQ(BestLag(before, after, 2048), 0);
    }
}

} // namespace
