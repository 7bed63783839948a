// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_probes.h"

#include "support/media_helpers.h"

#include <QFile>

#include <gtest/gtest.h>

// Copies the packets of every audio stream unchanged into the raw "data" muxer on standard output,
// so the bytes are codec payloads with no container around them. A failed run is recorded without
// stopping the test, and its output is still returned.
QByteArray AudioPackets(const QString &file)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    return run.standardOutput;
}

// Decodes every audio stream to raw signed 16-bit little-endian samples. No resampling options are
// given, so the source's own rate and channel count are kept.
QByteArray Decoded(const QString &file)
{
    const ProcessResult run = RunProcess(QStringLiteral("ffmpeg"),
                                         {"-nostdin", "-v", "error", "-i", file, "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    return run.standardOutput;
}

// Prints the four fields of the first audio stream as "key=value" lines without section wrappers.
// The exit code is not checked, so a failed run shows up only as a different string.
QString DeclaredSpan(const QString &file)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("ffprobe"),
                     {"-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=time_base,start_pts,duration_ts,nb_frames", "-of", "default=nw=1", file});
    return QString::fromUtf8(run.standardOutput).trimmed();
}

QStringList FormatTags(const QString &file)
{
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", file});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    QStringList tags;
    // Each line reads "TAG:key=value", and cutting the four-letter prefix leaves "key=value".
    for (const QString &line : QString::fromUtf8(run.standardOutput).split('\n', Qt::SkipEmptyParts))
        tags << line.mid(QStringLiteral("TAG:").size());
    return tags;
}

QString Codecs(const QString &file)
{
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file});
    // With csv=p=0, ffprobe prints one codec name per line in stream order, and the line breaks
    // become commas.
    return QString::fromUtf8(run.standardOutput).trimmed().replace('\n', ',');
}

QByteArray CoverBytes(const QString &file)
{
    // The picture is written beside the file, under its name plus ".cover".
    const QString scratch = file + ".cover";
    // "0:v?" makes the video map optional, and "-update 1" writes a single image to a fixed name.
    // The exit code is not checked: whether the scratch file exists decides the result.
    RunProcess(QStringLiteral("ffmpeg"),
               {"-nostdin", "-v", "error", "-y", "-i", file, "-map", "0:v?", "-c", "copy", "-f", "image2", "-update",
                "1", scratch});
    return QFile::exists(scratch) ? ReadBytes(scratch) : QByteArray();
}
