// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/** How a synthesized WAV file stores its samples. */
enum class WavEncoding {
    Pcm8, // unsigned, as WAV stores 8-bit samples
    Pcm16,
    Pcm24,
    Pcm32,
    Float32,
};

/** A sine tone for a WAV file; channel c plays frequency * (1 + c / 2) so the channels differ. */
struct SineWav
{
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 2.0;
    WavEncoding encoding = WavEncoding::Pcm16;
    bool extensible = false; // a WAVE_FORMAT_EXTENSIBLE header with a channel mask
    double frequency = 440.0;
};

/** Frames (samples of every channel) the tone holds. */
qint64 SineWavFrames(const SineWav &tone);
/** The bytes of a WAV file holding the tone. */
QByteArray SineWavBytes(const SineWav &tone);
/** Writes a file whole; false when it cannot. */
bool WriteBytes(const QString &path, const QByteArray &bytes);
/** The whole content of a file; empty when it cannot be read. */
QByteArray ReadBytes(const QString &path);

struct ProcessResult
{
    bool started = false;
    bool finished = false; // ended by itself within the time limit
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

/** Runs a program to its end, killed after timeoutMs, with its output collected. */
ProcessResult RunProcess(const QString &program, const QStringList &arguments, int timeoutMs = 120000,
                         const QString &workingFolder = {});

/** What ffprobe says about the first audio stream of a file. */
struct AudioProbe
{
    bool ok = false; // ffprobe ran and found an audio stream
    QString codec; // e.g. "aac"
    QString profile; // e.g. "LC"
    int sampleRate = 0;
    int channels = 0;
    qint64 packets = 0;
    QString error; // ffprobe's complaint when not ok
};

/** Probes a media file with `ffprobe -count_packets`. */
AudioProbe ProbeAudio(const QString &path);

/** `lame --quiet [extra...] wav mp3`; true when lame succeeded and wrote the file. */
bool EncodeMp3(const QString &wav, const QString &mp3, const QStringList &extraArguments = {});
/** An MP3 of `tone` at `mp3`, its folders made, by lame with `extraArguments`; true when it was made. */
bool MakeMp3(const QString &mp3, const SineWav &tone, const QStringList &extraArguments = {});
/** `lame --quiet --decode mp3 wav`; true when lame succeeded and wrote the file. */
bool DecodeMp3(const QString &mp3, const QString &wav);

/** Samples per channel that FFmpeg decodes from a file, at `sampleRate` unless 0; -1 when it cannot. */
qint64 FfmpegDecodedFrames(const QString &path, int sampleRate = 0);
