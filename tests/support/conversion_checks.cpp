// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion_checks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

// The expected length is the tone's own frame count from SineWavFrames.
QString ConversionProblem(const QString &aac, const SineWav &tone)
{
    return ConversionProblem(aac, tone, SineWavFrames(tone));
}

// The result is text rather than a bool so a test can print what differed; an empty string means
// the file passed.
QString ConversionProblem(const QString &aac, const SineWav &tone, qint64 frames)
{
    const AudioProbe probe = ProbeAudio(aac);
    if (!probe.ok)
        return aac + QStringLiteral(": ") + probe.error;
    // Sample rate and channel count must equal the tone's exactly, and the codec must be ffprobe's
    // "aac".
    if (probe.codec != QLatin1String("aac") || probe.sampleRate != tone.sampleRate || probe.channels != tone.channels)
        return QStringLiteral("%1: %2 %3 Hz %4 channels")
            .arg(aac, probe.codec)
            .arg(probe.sampleRate)
            .arg(probe.channels);
    // ffprobe's own duration of raw ADTS is a guess from the bit rate; the packets are exact.
    const qint64 encoded = probe.packets * 1024;
    // Up to 2048 samples of difference are allowed. For a 2 s tone at 44100 Hz (88200 frames), 85
    // to 88 packets pass: 84 × 1024 is 2184 short, and 89 × 1024 is 2936 over.
    if (std::llabs(encoded - frames) > 2 * 1024)
        return QStringLiteral("%1: %2 samples for %3").arg(aac).arg(encoded).arg(frames);
    return {};
}

// Hidden and system entries are listed too, so a stray dot file or leftover shows up when a test
// compares the listing; the names are sorted.
QStringList EntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Only files are listed, each relative to folder and sorted, so the result does not depend on the
// order of the walk.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool Copy(const QString &from, const QString &to)
{
    // The result of mkpath is ignored; a folder that cannot be made shows up as the copy failing,
    // as does an existing target, which QFile::copy does not overwrite.
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

QString ResultProblem(const QString &aac, const QString &source, int sampleRate)
{
    const AudioProbe result = ProbeAudio(aac);
    const AudioProbe original = ProbeAudio(source);
    if (!result.ok || !original.ok)
        return aac + QStringLiteral(": ") + result.error + original.error;
    // A sampleRate of 0 means the source's own rate is expected, so resampled results can be
    // checked by passing the target rate.
    const int rate = sampleRate > 0 ? sampleRate : original.sampleRate;
    if (result.codec != QLatin1String("aac") || result.profile != QLatin1String("LC") || result.sampleRate != rate
        || result.channels != original.channels)
        return QStringLiteral("%1: %2 %3 %4 Hz %5 channels from %6 Hz %7 channels")
            .arg(aac, result.codec, result.profile)
            .arg(result.sampleRate)
            .arg(result.channels)
            .arg(rate)
            .arg(original.channels);
    // FFmpeg decodes the source at the expected rate, so the packet count is compared with the
    // length the result should have after any resampling.
    const qint64 decoded = FfmpegDecodedFrames(source, rate);
    if (std::llabs(result.packets * 1024 - decoded) > 2 * 1024)
        return QStringLiteral("%1: %2 packets for %3 decoded samples").arg(aac).arg(result.packets).arg(decoded);
    return {};
}
