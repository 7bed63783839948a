// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/media_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The encoder under test, at the path that the build passes in as the AACENC_PATH macro.
const QString Aacenc = QStringLiteral(AACENC_PATH);

// Each test gets its own QTemporaryDir, which is removed with the fixture. Files never carry over
// from one test to the next, and each folder listing starts empty.
class AacencTool : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    // An ASSERT in SetUp ends the test before its body runs when the folder could not be made.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    QStringList entries() const
    {
        // Hidden entries are included so that a leftover temporary file whose name starts with a
        // dot still shows. Sorting by name lets tests compare the result with fixed lists such as
        // {"in.aac", "in.wav"}.
        return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The ADTS file FFmpeg's command line writes for `wav` at `kbps`.
    QByteArray ffmpegAac(const QString &wav, int kbps) const
    {
        const QString reference = path(QStringLiteral("reference.aac"));
        const ProcessResult run = RunProcess(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", QStringLiteral("%1k").arg(kbps), reference});
        // EXPECT is used, not ASSERT, because gtest's ASSERT macros only work in functions that
        // return void. A failed run still returns whatever bytes were read, and the comparison
        // then fails as well.
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        const QByteArray bytes = ReadBytes(reference);
        // The reference is removed at once, so the entries() checks after encoding see only the
        // tool's own input and output.
        QFile::remove(reference);
        return bytes;
    }

    // Runs aacenc on `wav` and checks that it wrote a valid AAC-LC file beside it that equals FFmpeg's.
    void expectEncodedLikeFfmpeg(const QString &wav, QStringList arguments, int sampleRate, int channels, qint64 frames,
                                 int kbps)
    {
        // completeBaseName drops only the last suffix, so "a.b.wav" is expected to give "a.b.aac"
        // beside the input.
        const QString aac = QFileInfo(wav).path() + "/" + QFileInfo(wav).completeBaseName() + ".aac";
        // arguments is taken by value, so appending the input changes only this copy.
        const ProcessResult run = RunProcess(Aacenc, arguments << wav);
        // Nothing below means anything if the run did not finish, so the test stops here.
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        // A successful encode must write nothing to standard error.
        EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.constData();

        const AudioProbe probe = ProbeAudio(aac);
        ASSERT_TRUE(probe.ok) << qPrintable(probe.error);
        EXPECT_EQ(probe.codec, "aac");
        EXPECT_EQ(probe.profile, "LC");
        EXPECT_EQ(probe.sampleRate, sampleRate);
        EXPECT_EQ(probe.channels, channels);
        // AAC-LC puts 1024 frames into each packet. Three seconds at 44.1 kHz is 132300 frames, or
        // 129 packets, and up to two packets either way are allowed.
        EXPECT_LE(std::llabs(probe.packets - frames / 1024), 2) << probe.packets << " packets";
        // The whole file must match FFmpeg's byte for byte at the same bit rate, not merely
        // decode.
        EXPECT_TRUE(ReadBytes(aac) == ffmpegAac(wav, kbps))
            << "output differs from ffmpeg -c:a aac -b:a " << kbps << "k";
    }
};

TEST_F(AacencTool, EncodesEachSampleFormatByteForByteLikeFfmpeg)
{
    struct Case
    {
        const char *name;
        SineWav tone;
    };
    // Plain PCM of 16, 24 and 32 bits and float are covered, each also through the extensible
    // header, with several rates and channel counts.
    const Case cases[] = {
        {"16-bit stereo 44.1 kHz", {44100, 2, 3.0, WavEncoding::Pcm16}},
        {"16-bit mono 44.1 kHz", {44100, 1, 2.0, WavEncoding::Pcm16}},
        {"16-bit mono 22.05 kHz", {22050, 1, 3.0, WavEncoding::Pcm16}},
        {"16-bit mono 8 kHz", {8000, 1, 2.0, WavEncoding::Pcm16}},
        {"24-bit stereo 48 kHz", {48000, 2, 2.0, WavEncoding::Pcm24}},
        {"32-bit stereo 32 kHz", {32000, 2, 2.0, WavEncoding::Pcm32}},
        {"float stereo 44.1 kHz", {44100, 2, 2.0, WavEncoding::Float32}},
        {"extensible 16-bit stereo", {44100, 2, 2.0, WavEncoding::Pcm16, true}},
        {"extensible float mono 24 kHz", {24000, 1, 2.0, WavEncoding::Float32, true}},
        {"extensible 24-bit 6 channels", {48000, 6, 1.0, WavEncoding::Pcm24, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString wav = path(QStringLiteral("in.wav"));
        ASSERT_TRUE(WriteBytes(wav, SineWavBytes(c.tone)));
        // With no -b, the expected rate is 64 kbps per channel: 128 for stereo and 384 for six
        // channels.
        expectEncodedLikeFfmpeg(wav, {}, c.tone.sampleRate, c.tone.channels, SineWavFrames(c.tone),
                                64 * c.tone.channels);
        // Nothing but the input and its result: no temporary file is left behind.
        EXPECT_EQ(entries(), QStringList({"in.aac", "in.wav"}));
        // Removing the output means the next case does not meet an older in.aac. The next case
        // simply overwrites in.wav.
        QFile::remove(path(QStringLiteral("in.aac")));
    }
}

TEST_F(AacencTool, BitRateOptionMatchesFfmpegAtThatRate)
{
    struct Case
    {
        SineWav tone;
        QStringList arguments;
        int kbps;
    };
    // "-b32" checks a value attached to the option, as well as one given as a separate argument.
    const Case cases[] = {
        {{44100, 2, 3.0}, {"-b", "96"}, 96},
        {{22050, 1, 3.0}, {"-b32"}, 32},
        {{44100, 2, 3.0}, {"-b", "256"}, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString wav = path(QStringLiteral("in.wav"));
        ASSERT_TRUE(WriteBytes(wav, SineWavBytes(c.tone)));
        // in.aac is not removed between cases, so the later cases also replace an existing output.
        expectEncodedLikeFfmpeg(wav, c.arguments, c.tone.sampleRate, c.tone.channels, SineWavFrames(c.tone), c.kbps);
    }
}

TEST_F(AacencTool, EncodesWhatLameDecodes)
{
    struct Case
    {
        const char *name;
        QStringList lameOptions;
        int sampleRate;
        int channels;
    };
    const Case cases[] = {
        {"stereo 44.1 kHz", {}, 44100, 2},
        {"mono 22.05 kHz", {"-m", "m", "--resample", "22.05"}, 22050, 1},
    };
    // There is one stereo 44.1 kHz source. The mono 22.05 kHz case gets its layout and rate from
    // lame's options.
    const SineWav tone{44100, 2, 3.0};
    ASSERT_TRUE(WriteBytes(path(QStringLiteral("tone.wav")), SineWavBytes(tone)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString mp3 = path(QStringLiteral("audio.mp3"));
        const QString wav = path(QStringLiteral("audio.wav"));
        ASSERT_TRUE(EncodeMp3(path(QStringLiteral("tone.wav")), mp3, c.lameOptions));
        ASSERT_TRUE(DecodeMp3(mp3, wav));
        // Takes the header as 44 bytes and each sample as 2 bytes. For example, a stereo file of
        // 529244 bytes gives (529244 - 44) / 4 = 132300 frames.
        const qint64 frames = (QFileInfo(wav).size() - 44) / (2 * c.channels);
        expectEncodedLikeFfmpeg(wav, {}, c.sampleRate, c.channels, frames, 64 * c.channels);
    }
}

TEST_F(AacencTool, ReadsToTheEndOfTheFileWhenTheHeadersDataSizeCannotBeRight)
{
    // lame --decode writes 0x80000000 as the data size of a decode of 2 GiB or more; a stream
    // that could not be rewound gets 0xFFFFFFFF. A size that fits the file is kept, so a chunk
    // after the samples is not read as sound.
    const SineWav tone{44100, 2, 3.0};
    const QByteArray wav = SineWavBytes(tone);
    // Offset of the four-byte size field that follows the "data" chunk id.
    const int sizeField = wav.indexOf("data") + 4;
    // Any trailing chunk is appended first, then the size is written little-endian. 0x80000000
    // becomes 00 00 00 80.
    const auto withDataSize = [&](quint32 size, const QByteArray &after = {}) {
        QByteArray bytes = wav + after;
        for (int i = 0; i < 4; ++i)
            bytes[sizeField + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        return bytes;
    };
    // The bytes after the size field up to the end of the file, taken as the samples.
    const qint64 dataBytes = wav.size() - sizeField - 4;
    // The length 12 is given explicitly because the literal holds NUL bytes. The chunk is an id, a
    // size of 4, then four body bytes.
    const QByteArray listChunk = QByteArray("LIST\x04\x00\x00\x00INFO", 12);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qint64 frames;
    };
    const Case cases[] = {
        {"size past the end of the file", withDataSize(static_cast<quint32>(dataBytes * 3)), SineWavFrames(tone)},
        {"lame's 2 GiB value", withDataSize(0x80000000u), SineWavFrames(tone)},
        {"0xFFFFFFFF", withDataSize(0xFFFFFFFFu), SineWavFrames(tone)},
        {"half the samples, then a LIST chunk", withDataSize(static_cast<quint32>(dataBytes / 2), listChunk),
         SineWavFrames(tone) / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = path(QStringLiteral("in.wav"));
        ASSERT_TRUE(WriteBytes(input, c.bytes));
        const ProcessResult run = RunProcess(Aacenc, {input});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        const AudioProbe probe = ProbeAudio(path(QStringLiteral("in.aac")));
        // Compared in frames, with the same two-packet tolerance. Half the samples must give about
        // half the packets.
        EXPECT_LE(std::llabs(probe.packets * 1024 - c.frames), 2 * 1024) << probe.packets << " packets";
    }
}

TEST_F(AacencTool, ReplacesAnOlderOutput)
{
    const QString aac = path(QStringLiteral("in.aac"));
    // The older file is not AAC. It must be replaced, and no other file may remain beside it.
    ASSERT_TRUE(WriteBytes(aac, "an older result that is not AAC"));
    const SineWav tone{44100, 2, 1.0};
    ASSERT_TRUE(WriteBytes(path(QStringLiteral("in.wav")), SineWavBytes(tone)));
    expectEncodedLikeFfmpeg(path(QStringLiteral("in.wav")), {}, 44100, 2, SineWavFrames(tone), 128);
    EXPECT_EQ(entries(), QStringList({"in.aac", "in.wav"}));
}

TEST_F(AacencTool, NamesTheOutputAfterTheInputsBaseName)
{
    struct Case
    {
        const char *input;
        const char *output;
    };
    // The quotes and the $ must reach the file system unchanged. "no extension" gets ".aac"
    // appended, not replacing anything.
    const Case cases[] = {
        {"audio.wav", "audio.aac"},
        {"Loud Song.WAV", "Loud Song.aac"},
        {"a.b.wav", "a.b.aac"},
        {"no extension", "no extension.aac"},
        {"dotted.folder/track", "dotted.folder/track.aac"},
        {"it's \"quoted\" $x.wav", "it's \"quoted\" $x.aac"},
    };
    // The folder for the "dotted.folder/track" case. Its dot must not be taken for the start of an
    // extension.
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("dotted.folder")));
    const QByteArray wav = SineWavBytes({44100, 1, 0.1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const QString input = path(QString::fromUtf8(c.input));
        ASSERT_TRUE(WriteBytes(input, wav));
        const ProcessResult run = RunProcess(Aacenc, {input});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        EXPECT_TRUE(ProbeAudio(path(QString::fromUtf8(c.output))).ok);
        // Encoding must leave the input byte for byte as written.
        EXPECT_EQ(ReadBytes(input), wav) << "the input was changed";
    }
}

TEST_F(AacencTool, RefusesBadInputWithOneLineAndNoOutput)
{
    QByteArray adpcm = SineWavBytes({8000, 1, 1.0});
    adpcm[20] = 0x11; // format tag of IMA ADPCM
    const QByteArray notWav = "This is a text file, not audio.\n";

    struct Case
    {
        const char *name;
        std::function<bool(const QString &)> make; // creates the input; nothing for a missing file
    };
    // Turns bytes into a maker that writes them to the given path. Each case's lambda holds its
    // own copy.
    const auto bytes
        = [](QByteArray content) { return [content](const QString &file) { return WriteBytes(file, content); }; };
    const Case cases[] = {
        {"missing file", [](const QString &) { return true; }},
        {"empty file", bytes({})},
        {"header only", bytes(SineWavBytes({44100, 2, 0.0}))},
        {"not a WAV file", bytes(notWav)},
        {"truncated RIFF header", bytes(QByteArray("RIFF\x24\x00\x00\x00WA", 10))},
        {"8-bit samples", bytes(SineWavBytes({8000, 1, 1.0, WavEncoding::Pcm8}))},
        {"ADPCM", bytes(adpcm)},
        {"9 channels", bytes(SineWavBytes({44100, 9, 0.5}))},
        {"unsupported sample rate", bytes(SineWavBytes({40000, 1, 0.5}))},
        {"a folder", [](const QString &file) { return QDir().mkdir(file); }},
    };
    const QString wav = path(QStringLiteral("in.wav"));
    const QString aac = path(QStringLiteral("in.aac"));
    const QByteArray older = "an older result";
    for (const Case &c : cases) {
        // Each case runs twice: first with no earlier output, then with an older in.aac that must
        // survive.
        for (const bool olderOutput : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (olderOutput ? ", older output present" : ""));
            QFile::remove(wav);
            // removeRecursively clears the folder that the "a folder" case left at the input path,
            // which QFile::remove cannot remove.
            QDir(wav).removeRecursively();
            QFile::remove(aac);
            ASSERT_TRUE(c.make(wav));
            if (olderOutput) {
                ASSERT_TRUE(WriteBytes(aac, older));
            }
            // A snapshot of the folder, so the run can be shown to have added, removed and changed
            // nothing.
            const QStringList before = entries();

            const ProcessResult run = RunProcess(Aacenc, {wav});
            ASSERT_TRUE(run.finished);
            EXPECT_NE(run.exitCode, 0);
            // The error is one line on standard error, beginning "aacenc: ", the input path and ":
            // ".
            EXPECT_TRUE(run.standardError.startsWith("aacenc: " + wav.toUtf8() + ": "))
                << run.standardError.constData();
            EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.constData();
            EXPECT_TRUE(run.standardOutput.isEmpty());
            // No output, no temporary file; an older output stays as it was.
            EXPECT_EQ(entries(), before);
            if (olderOutput) {
                EXPECT_EQ(ReadBytes(aac), older);
            }
        }
    }
}

TEST_F(AacencTool, AWriteFailureMidwayLeavesNoPartialOutput)
{
    // A file size limit of 2 KiB makes the writes fail after the first packets.
    const QString wav = path(QStringLiteral("in.wav"));
    const QString aac = path(QStringLiteral("in.aac"));
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes({44100, 2, 3.0})));
    for (const bool olderOutput : {false, true}) {
        SCOPED_TRACE(olderOutput ? "older output present" : "no older output");
        if (olderOutput) {
            ASSERT_TRUE(WriteBytes(aac, "an older result"));
        }
        const QStringList before = entries();
        const ProcessResult run = RunProcess(QStringLiteral("/bin/sh"),
                                             {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$1\"", Aacenc, wav});
        ASSERT_TRUE(run.finished);
        // Exit code 1 marks a failure during encoding.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardError.contains("File too large")) << run.standardError.constData();
        EXPECT_EQ(entries(), before);
        if (olderOutput) {
            EXPECT_EQ(ReadBytes(aac), "an older result");
        }
    }
}

TEST_F(AacencTool, RefusesAWavFileNamedLikeItsOutput)
{
    // A WAV file named with .aac, so its output name would be the input itself.
    const QString input = path(QStringLiteral("audio.aac"));
    const QByteArray wav = SineWavBytes({44100, 1, 0.5});
    ASSERT_TRUE(WriteBytes(input, wav));
    const ProcessResult run = RunProcess(Aacenc, {input});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.standardError.isEmpty());
    EXPECT_EQ(ReadBytes(input), wav);
    // The input is kept, and no output or temporary file appears beside it.
    EXPECT_EQ(entries(), QStringList{"audio.aac"});
}

TEST_F(AacencTool, AnswersHelpAndVersionAndRejectsWrongArguments)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *stdoutStart; // for the answers on standard output
    };
    // Exit code 2 marks a usage error, and those cases set no stdoutStart: they must write exactly
    // one line to standard error and nothing to standard output.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: aacenc"},
        {{"--version"}, 0, "aacenc "},
        {{}, 2, nullptr},
        {{"-x", "in.wav"}, 2, nullptr},
        {{"-b"}, 2, nullptr},
        {{"-b", "fast", "in.wav"}, 2, nullptr},
        {{"-b", "0", "in.wav"}, 2, nullptr},
        {{"a.wav", "b.wav"}, 2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProcessResult run = RunProcess(Aacenc, c.arguments, 120000, folder_.path());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.stdoutStart) {
            EXPECT_TRUE(run.standardOutput.startsWith(c.stdoutStart)) << run.standardOutput.constData();
            EXPECT_TRUE(run.standardError.isEmpty());
        } else {
            EXPECT_TRUE(run.standardOutput.isEmpty());
            EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.constData();
        }
    }
    // None of the cases may have left a file in the folder.
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
