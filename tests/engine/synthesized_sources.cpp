// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthesized_sources.h"

#include "support/media_helpers.h"

#include <QFile>

std::filesystem::path Path(const QString &file)
{
    // QFile::encodeName gives the name's bytes in the local file-system encoding, so names outside
    // ASCII reach the engine as the file system stores them.
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString SynthesizedSources::ffmpeg(const QStringList &arguments)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    // The output path is returned whether or not ffmpeg succeeded, and a failure is recorded
    // without stopping the test.
    return arguments.last();
}

QString SynthesizedSources::mp3(const QString &name, int rate, int channels, int samples,
                                const QStringList &lameArguments)
{
    // A chirp rising from 150 Hz at the given rate, trimmed to exactly `samples` samples per
    // channel, is written as a WAV beside the MP3. That WAV is then encoded with lameArguments.
    const QString wav = ffmpeg(
        {"-f", "lavfi", "-i", QStringLiteral("aevalsrc=0.6*sin(2*PI*(150+900*t)*t):s=%1").arg(rate), "-ac",
         QString::number(channels), "-af", QStringLiteral("atrim=end_sample=%1").arg(samples), path(name + ".wav")});
    EXPECT_TRUE(EncodeMp3(wav, path(name), lameArguments));
    return path(name);
}

QByteArray SynthesizedSources::picture(const QString &name, const QString &source)
{
    // ffmpeg writes a single frame with -q:v 2, and the output name's extension picks the image
    // format.
    return ReadBytes(ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-q:v", "2", path(name)}));
}

engine::ConversionResult SynthesizedSources::convert(const QString &source, const QString &result,
                                                     engine::OutputFormat format)
{
    engine::ConversionRequest request;
    request.source = Path(source);
    request.destination = Path(result);
    request.format = format;
    // Every conversion made through this fixture asks for tags.
    request.tags = true;
    return engine::Convert(request);
}
