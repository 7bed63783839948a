// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Pcm32 and Float32 both take four bytes; 0 is reached only for a value outside the enum.
int BytesPerSample(WavEncoding encoding)
{
    switch (encoding) {
    case WavEncoding::Pcm8: return 1;
    case WavEncoding::Pcm16: return 2;
    case WavEncoding::Pcm24: return 3;
    case WavEncoding::Pcm32:
    case WavEncoding::Float32: return 4;
    }
    return 0;
}

void Append16(QByteArray &bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

void Append32(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// Scales a value in [-1, 1] to the encoding's integer range; SineWavBytes passes 0.5 × sin, so
// samples stay at half scale or below.
void AppendSample(QByteArray &bytes, WavEncoding encoding, double value)
{
    switch (encoding) {
    // 8-bit WAV samples are unsigned around 128: 0.5 gives lround(63.5) = 64, stored as 192.
    case WavEncoding::Pcm8: bytes.append(static_cast<char>(std::lround(value * 127.0) + 128)); return;
    case WavEncoding::Pcm16:
        // The signed value is cast to an unsigned type of the same width so the little-endian
        // writer stores its two's complement bits: -0.5 gives -16384, stored as 0xC000.
        Append16(bytes, static_cast<quint16>(static_cast<qint16>(std::lround(value * 32767.0))));
        return;
    case WavEncoding::Pcm24: {
        // Twenty-four-bit samples are written by hand as the low three bytes of a 32-bit value,
        // least significant first.
        const auto sample = static_cast<quint32>(static_cast<qint32>(std::lround(value * 8388607.0)));
        bytes.append(static_cast<char>(sample & 0xFF));
        bytes.append(static_cast<char>((sample >> 8) & 0xFF));
        bytes.append(static_cast<char>((sample >> 16) & 0xFF));
        return;
    }
    case WavEncoding::Pcm32:
        Append32(bytes, static_cast<quint32>(static_cast<qint32>(std::llround(value * 2147483647.0))));
        return;
    case WavEncoding::Float32: {
        // The float's bit pattern is copied into an integer with memcpy and then stored
        // little-endian like any 32-bit sample.
        const auto sample = static_cast<float>(value);
        quint32 bits;
        std::memcpy(&bits, &sample, sizeof bits);
        Append32(bytes, bits);
        return;
    }
    }
}

} // namespace

qint64 SineWavFrames(const SineWav &tone)
{
    // Rounds to the nearest frame: the default 2.0 s at 44100 Hz gives 88200 frames.
    return std::llround(tone.seconds * tone.sampleRate);
}

QByteArray SineWavBytes(const SineWav &tone)
{
    const int sampleBytes = BytesPerSample(tone.encoding);
    // Bytes per frame: Pcm16 stereo gives 4, so 88200 frames make a dataSize of 352800.
    const int blockAlign = sampleBytes * tone.channels;
    const qint64 frames = SineWavFrames(tone);
    const auto dataSize = static_cast<quint32>(frames * blockAlign);
    // The tag is 3 for float samples and 1 for integer PCM; with an extensible header, 0xFFFE
    // comes first and the tag is stored again inside the extension.
    const quint16 tag = tone.encoding == WavEncoding::Float32 ? 3 : 1;

    QByteArray format;
    Append16(format, tone.extensible ? 0xFFFE : tag);
    Append16(format, static_cast<quint16>(tone.channels));
    Append32(format, static_cast<quint32>(tone.sampleRate));
    // Byte rate is rate × frame size, for example 44100 × 4 = 176400.
    Append32(format, static_cast<quint32>(tone.sampleRate * blockAlign));
    Append16(format, static_cast<quint16>(blockAlign));
    Append16(format, static_cast<quint16>(sampleBytes * 8));
    if (tone.extensible) {
        // 22 is the length of the extension that follows: 2 bytes of valid bits, a 4-byte channel
        // mask, the 2-byte tag and the 14 bytes after it.
        Append16(format, 22);
        Append16(format, static_cast<quint16>(sampleBytes * 8));
        // Front centre for mono; otherwise the first speakers in the standard order.
        Append32(format, tone.channels == 1 ? 0x4u : (1u << tone.channels) - 1u);
        Append16(format, tag);
        format.append("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }

    QByteArray bytes("RIFF");
    // The RIFF size counts everything after this field: "WAVE", the fmt chunk's 8-byte header and
    // body, and the data chunk's header and samples. Plain Pcm16 stereo for 2 s gives 4 + 8 + 16 +
    // 8 + 352800 = 352836.
    Append32(bytes, static_cast<quint32>(4 + 8 + format.size() + 8 + dataSize));
    bytes.append("WAVEfmt ");
    Append32(bytes, static_cast<quint32>(format.size()));
    bytes.append(format);
    bytes.append("data");
    Append32(bytes, dataSize);
    // The array is grown once up front so the per-sample appends do not reallocate.
    bytes.reserve(bytes.size() + dataSize);
    for (qint64 frame = 0; frame < frames; ++frame) {
        const double time = static_cast<double>(frame) / tone.sampleRate;
        for (int channel = 0; channel < tone.channels; ++channel) {
            // Channel c plays frequency × (1 + c/2): at 440 Hz, channel 0 plays 440 and channel 1
            // plays 660; samples are interleaved frame by frame.
            const double frequency = tone.frequency * (1.0 + channel / 2.0);
            AppendSample(bytes, tone.encoding, 0.5 * std::sin(2.0 * std::numbers::pi * frequency * time));
        }
    }
    return bytes;
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An existing file is truncated; the call is true only when every byte was written and
    // flushed.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The timeout applies separately to starting and to finishing, so a run can take up to twice
// timeoutMs.
ProcessResult RunProcess(const QString &program, const QStringList &arguments, int timeoutMs,
                         const QString &workingFolder)
{
    ProcessResult result;
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    result.started = process.waitForStarted(timeoutMs);
    // When the program does not start, every other field keeps its default, with exitCode -1.
    if (!result.started)
        return result;
    // Closing stdin gives a program that reads input an end of file instead of leaving it to wait
    // until the timeout.
    process.closeWriteChannel();
    // On timeout the process is killed and reaped; finished stays false and exitCode -1, but the
    // output so far is still collected.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else {
        // A crash leaves finished false even though the exit code is read.
        result.finished = process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

AudioProbe ProbeAudio(const QString &path)
{
    AudioProbe probe;
    // -count_packets makes ffprobe count packets, so nb_read_packets is available; the output is
    // one key=value line per field.
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                                          "stream=codec_name,profile,sample_rate,channels,nb_read_packets", "-of",
                                          "default=noprint_wrappers=1", path});
    if (!run.finished || run.exitCode != 0) {
        probe.error = run.started ? QString::fromLocal8Bit(run.standardError).trimmed()
                                  : QStringLiteral("ffprobe could not be started");
        return probe;
    }
    // Lines without '=' and unknown keys are skipped, and a missing key leaves its default.
    for (const QByteArray &line : run.standardOutput.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        if (key == "codec_name")
            probe.codec = value;
        else if (key == "profile")
            probe.profile = value;
        else if (key == "sample_rate")
            probe.sampleRate = value.toInt();
        else if (key == "channels")
            probe.channels = value.toInt();
        else if (key == "nb_read_packets")
            probe.packets = value.toLongLong();
    }
    // A successful run that printed no codec_name selected no stream, so the probe counts as
    // failed.
    probe.ok = !probe.codec.isEmpty();
    if (!probe.ok)
        probe.error = QStringLiteral("no audio stream");
    return probe;
}

bool EncodeMp3(const QString &wav, const QString &mp3, const QStringList &extraArguments)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("lame"), QStringList{"--quiet"} + extraArguments + QStringList{wav, mp3});
    // A zero exit alone is not enough: the MP3 must also exist with some content.
    return run.finished && run.exitCode == 0 && QFileInfo(mp3).size() > 0;
}

bool MakeMp3(const QString &mp3, const SineWav &tone, const QStringList &extraArguments)
{
    // The tone is written apart: beside the MP3 it could be walked, or its name too long.
    const QTemporaryDir scratch;
    const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
    // The checks short-circuit, so an invalid scratch folder or an MP3 folder that cannot be made
    // stops before any tone is written. The scratch folder and the WAV inside it are removed when
    // the function returns.
    return scratch.isValid() && QDir().mkpath(QFileInfo(mp3).path()) && WriteBytes(wav, SineWavBytes(tone))
        && EncodeMp3(wav, mp3, extraArguments);
}

bool DecodeMp3(const QString &mp3, const QString &wav)
{
    const ProcessResult run = RunProcess(QStringLiteral("lame"), {"--quiet", "--decode", mp3, wav});
    // As with encoding, the decoded WAV must exist with some content.
    return run.finished && run.exitCode == 0 && QFileInfo(wav).size() > 0;
}

qint64 FfmpegDecodedFrames(const QString &path, int sampleRate)
{
    // One channel of 16-bit samples: two bytes per frame.
    QStringList arguments{"-nostdin", "-v", "error", "-i", path, "-ac", "1", "-f", "s16le"};
    // When sampleRate is positive, FFmpeg resamples to it; otherwise the file's own rate is kept.
    if (sampleRate > 0)
        arguments << "-ar" << QString::number(sampleRate);
    // The trailing "-" sends the raw samples to standard output, which RunProcess keeps in memory.
    const ProcessResult run = RunProcess(QStringLiteral("ffmpeg"), arguments << "-");
    if (!run.finished || run.exitCode != 0)
        return -1;
    // Two bytes per mono frame: 88200 frames arrive as 176400 bytes.
    return run.standardOutput.size() / 2;
}
