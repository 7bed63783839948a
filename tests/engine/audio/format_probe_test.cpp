// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's format probe as the front ends ask it whether a file is MP3: real MP3 files pass,
// also behind a large ID3 tag; noise, other formats and other MPEG layers do not, whatever
// the file is called.
#include "engine/audio/format_probe.h"
#include "support/media_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
/** Runs sox or ffmpeg to make a file in the folder; its path, or empty when that failed. */
QString Made(const QTemporaryDir &folder, const QString &name, const QString &program, const QStringList &arguments)
{
    const QString path = folder.filePath(name);
    const ProcessResult run = RunProcess(program, QStringList(arguments).replaceInStrings("OUT", path));
    return run.finished && run.exitCode == 0 && QFile::exists(path) ? path : QString();
}

TEST(FormatProbe, OnlyMpegLayerThreeIsMp3WhateverTheName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString wav = folder.filePath("tone.wav");
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes({44100, 2, 3.0})));
    const QString mp3 = folder.filePath("tone.mp3");
    ASSERT_TRUE(EncodeMp3(wav, mp3));
    const QByteArray mp3Bytes = ReadBytes(mp3);
    // An ID3v2.3 tag of 1.5 MB (a large cover), larger than the probe's window.
    const int tagBody = 3 << 19;
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((tagBody >> shift) & 0x7f));
    ASSERT_TRUE(WriteBytes(folder.filePath("tagged.mp3"), tag + QByteArray(tagBody, '\0') + mp3Bytes));

    struct Case
    {
        const char *name;
        QString path;
        bool isMp3;
        const char *format; // the probe's pick
    };
    const QStringList pinkNoise{"-R", "-n", "-r", "44100", "-c", "2"};
    const Case table[] = {
        {"lame's MP3", mp3, true, "mp3"},
        {"an MP3 behind a 1.5 MB ID3 tag", folder.filePath("tagged.mp3"), true, "mp3"},
        {"MPEG layer II",
         Made(folder, "layer2.mp3", "ffmpeg", {"-v", "error", "-i", wav, "-c:a", "mp2", "-f", "mp2", "OUT"}), false,
         "mp3"},
        // Megabytes of noise hold MPEG frame headers that chain by chance.
        {"pink noise WAV",
         Made(folder, "pink.mp3", "sox", pinkNoise + QStringList{"-t", "wav", "OUT", "synth", "20", "pinknoise"}),
         false, "wav"},
        {"pink noise WAV, quieter",
         Made(folder, "quiet.mp3", "sox",
              pinkNoise + QStringList{"-t", "wav", "OUT", "synth", "20", "pinknoise", "vol", "0.3"}),
         false, "wav"},
        {"pink noise without a header",
         Made(folder, "raw.mp3", "sox",
              pinkNoise + QStringList{"-t", "raw", "-e", "signed", "-b", "16", "OUT", "synth", "20", "pinknoise"}),
         false, nullptr},
        {"white noise without a header",
         Made(folder, "white.mp3", "sox",
              pinkNoise + QStringList{"-t", "raw", "-e", "signed", "-b", "16", "OUT", "synth", "20", "whitenoise"}),
         false, nullptr},
        {"text", folder.filePath("text.mp3"), false, nullptr},
        {"no file", folder.filePath("missing.mp3"), false, nullptr},
    };
    ASSERT_TRUE(WriteBytes(folder.filePath("text.mp3"), QByteArray("just some text, no sound\n").repeated(200)));
    for (const Case &c : table) {
        ASSERT_FALSE(c.path.isEmpty()) << c.name << ": the file could not be made";
        const engine::FormatProbe probe = engine::ProbeFormat(QFile::encodeName(c.path).toStdString());
        EXPECT_EQ(engine::IsMp3(probe), c.isMp3)
            << c.name << ": " << probe.format << " score " << probe.score << " layer " << probe.mpegLayer;
        if (c.format) {
            EXPECT_EQ(probe.format, c.format) << c.name;
        }
        if (c.isMp3) {
            EXPECT_EQ(probe.mpegLayer, 3) << c.name;
        }
    }
}
} // namespace
