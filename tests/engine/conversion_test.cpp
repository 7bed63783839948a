// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/conversion_checks.h"
#include "support/media_helpers.h"
#include "support/unprivileged_scope.h"

#include "engine/conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Builds the engine's path from the file name's local 8-bit encoding given by QFile::encodeName,
// so the engine gets the same bytes the file system uses for that name.
std::filesystem::path Path(const QString &file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

// Each test gets its own QTemporaryDir, and every helper writes inside it, so tests never see each
// other's files and all of them go away with the fixture.
class EngineConversion : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    // Asserting here stops the test before its body runs if no temporary folder could be made.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    // A WAV file of the tone at `name`.
    QString wav(const QString &name, const SineWav &tone) const
    {
        // WriteBytes failing is only an EXPECT, so the test goes on with a path that may hold
        // nothing and fails later at the conversion instead.
        const QString file = path(name);
        EXPECT_TRUE(WriteBytes(file, SineWavBytes(tone)));
        return file;
    }

    // An MP3 file of the tone, made by lame with `options`.
    QString mp3(const QString &name, const SineWav &tone, const QStringList &options = {}) const
    {
        // The tone goes through an intermediate WAV named `name` plus ".source.wav", which is
        // removed once lame is done, so only the MP3 stays in the folder.
        const QString source = wav(name + ".source.wav", tone);
        const QString file = path(name);
        EXPECT_TRUE(EncodeMp3(source, file, options));
        QFile::remove(source);
        return file;
    }

    // A file made by ffmpeg from a WAV file of the tone, with `arguments` choosing the format.
    QString ffmpegFile(const QString &name, const SineWav &tone, const QStringList &arguments) const
    {
        const QString source = wav(name + ".source.wav", tone);
        const QString file = path(name);
        // -nostdin keeps ffmpeg from waiting on input, -v error limits its output to errors
        // (printed on failure), and -y lets it write over an existing file. `arguments` sit
        // between the input and the output name, so they apply to the output.
        const ProcessResult run
            = RunProcess(QStringLiteral("ffmpeg"),
                         QStringList{"-nostdin", "-v", "error", "-y", "-i", source} + arguments + QStringList{file});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        QFile::remove(source);
        return file;
    }

    // Only source, destination and the optional stop flag are set, and every other request field
    // keeps its default. With no `stop`, the request carries a null flag.
    engine::ConversionResult convert(const QString &source, const QString &destination,
                                     const std::atomic<bool> *stop = nullptr) const
    {
        engine::ConversionRequest request;
        request.source = Path(source);
        request.destination = Path(destination);
        request.stop = stop;
        return engine::Convert(request);
    }

    // The ADTS file `ffmpeg -i source -c:a aac -b:a <64 per channel>k` writes.
    QByteArray ffmpegAac(const QString &source) const
    {
        const QString reference = path(QStringLiteral("reference.aac"));
        // The bit rate is 64 kbit/s per channel of the probed source: a stereo source gives "128k"
        // and a mono one "64k".
        const QString kbps = QStringLiteral("%1k").arg(64 * ProbeAudio(source).channels);
        const ProcessResult run
            = RunProcess(QStringLiteral("ffmpeg"),
                         {"-nostdin", "-v", "error", "-y", "-i", source, "-c:a", "aac", "-b:a", kbps, reference});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        // The reference is read into memory and deleted, so the same name can be used again for
        // the next case and no extra file is left beside the result.
        const QByteArray bytes = ReadBytes(reference);
        QFile::remove(reference);
        return bytes;
    }

    // Lists only dot-named regular files. Tests expect this list to be empty after every
    // conversion, successful or failed, so any hidden temporary file left in the folder fails
    // them.
    QStringList hiddenEntries() const
    {
        return QDir(folder_.path()).entryList({QStringLiteral(".*")}, QDir::Hidden | QDir::Files);
    }
};

// Each case makes a source, converts it, and requires a result that passes ResultProblem, matches
// ffmpeg's own AAC byte for byte, leaves the source's bytes untouched and leaves no hidden file
// behind.
TEST_F(EngineConversion, ConvertsEachSourceKindWholeAndLikeFfmpeg)
{
    struct Case
    {
        const char *name;
        std::function<QString()> make;
    };
    // SineWav is sample rate, channels and seconds: 44.1 kHz, two channels, three seconds.
    const SineWav stereo{44100, 2, 3.0};
    const Case cases[] = {
        {"MP3 stereo 44.1 kHz, gapless header", [&] { return mp3("stereo.mp3", stereo); }},
        {"MP3 mono 22.05 kHz",
         [&] {
             // lame's "-m m" encodes in mono, so this case covers a single channel at half the
             // usual rate.
             return mp3("mono.mp3", {22050, 1, 2.5}, {"-m", "m"});
         }},
        {"MP3 48 kHz at 320 kbit/s",
         [&] {
             return mp3("hi.mp3", {48000, 2, 2.0}, {"-b", "320"});
         }},
        {"MP3 without a gapless header", [&] { return mp3("plain.mp3", stereo, {"-t"}); }},
        {"WAV 24-bit",
         [&] {
             return ffmpegFile("audio.wav", stereo, {"-c:a", "pcm_s24le"});
         }},
        {"FLAC",
         [&] {
             return ffmpegFile("audio.flac", {48000, 2, 2.0}, {"-c:a", "flac"});
         }},
    };
    // `make` runs inside the loop, so each file is made only when its case is reached, under its
    // trace. The same result.aac serves every case, so each conversion writes over the previous
    // case's result.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = c.make();
        const QByteArray before = ReadBytes(source);
        const QString result = path(QStringLiteral("result.aac"));
        const engine::ConversionResult conversion = convert(source, result);
        ASSERT_TRUE(conversion.converted()) << conversion.reason;
        EXPECT_EQ(ResultProblem(result, source).toStdString(), "");
        // The reference is made after the conversion, from the same source file, so both encoders
        // see identical input.
        EXPECT_TRUE(ReadBytes(result) == ffmpegAac(source)) << "differs from ffmpeg -c:a aac";
        // Compared with the bytes read before converting, this shows the conversion never writes
        // to its source.
        EXPECT_EQ(ReadBytes(source), before);
        EXPECT_EQ(hiddenEntries(), QStringList());
    }
}

TEST_F(EngineConversion, ASampleRateChangePartWayConvertsWholeAtTheFirstRate)
{
    // Two MP3 files joined as `cat` joins them: 3 s at 44.1 kHz, then 4 s at 22.05 kHz.
    const QString first = mp3("first.mp3", {44100, 2, 3.0});
    const QString second = mp3("second.mp3", {22050, 2, 4.0});
    const QString joined = path(QStringLiteral("joined.mp3"));
    // Plain byte concatenation, with no remuxing, so the second part's frames follow the first
    // part's, including whatever header frame each file starts with.
    ASSERT_TRUE(WriteBytes(joined, ReadBytes(first) + ReadBytes(second)));

    const QString result = path(QStringLiteral("joined.aac"));
    const engine::ConversionResult conversion = convert(joined, result);
    ASSERT_TRUE(conversion.converted()) << conversion.reason;
    // 3 s plus 4 s gives 7 s, so the result must keep the whole of both parts, within 0.1 s,
    // rather than stop where the rate changes.
    EXPECT_NEAR(conversion.audioSeconds, 7.0, 0.1);
    // The third argument is 44100, the first part's rate, which the test's name says the whole
    // result is converted at.
    EXPECT_EQ(ResultProblem(result, joined, 44100).toStdString(), "");
}

TEST_F(EngineConversion, AHeaderOverstatingWholeFramesConvertsWithAWarningNamingBothCounts)
{
    // At 128 kbit/s and 48 kHz every frame has 384 bytes: the header frame and 30 more, each whole.
    const QString source = mp3("overstated.mp3", {48000, 2, 4.0}, {"-b", "128"});
    // An MPEG-1 Layer III frame holds 144 × bit rate / sample rate bytes: 144 × 128000 / 48000 =
    // 384, with no padding byte. 31 × 384 = 11904 bytes keep exactly 31 whole frames.
    ASSERT_TRUE(WriteBytes(source, ReadBytes(source).left(31 * 384)));
    const engine::ConversionResult conversion = convert(source, path(QStringLiteral("overstated.aac")));
    ASSERT_TRUE(conversion.converted()) << conversion.reason;
    EXPECT_NE(conversion.warning.find("declares 168 frames; the file holds 30, all whole"), std::string::npos)
        << conversion.warning;
    // Thirty frames of 1152 samples at 48 kHz give 30 × 1152 / 48000 = 0.72 s, allowed to be off
    // by 0.05 s.
    EXPECT_NEAR(conversion.audioSeconds, 30 * 1152 / 48000.0, 0.05);
}

// Every case runs twice, first with nothing under the result's name and then with an older file
// there. A failure must create no file, must leave the older file's bytes as they were, and must
// not touch the source.
TEST_F(EngineConversion, FailuresLeaveNoFileKeepAnOlderOneAndSayWhy)
{
    struct Case
    {
        const char *name;
        std::function<QString()> make;
        const char *reason; // a part of the reason
        engine::FailureKind kind;
    };
    using Kind = engine::FailureKind;
    // Returns a maker that holds the content by value, so the case table can be built first and
    // the file is written only when its case runs.
    const auto bytes = [this](const char *name, QByteArray content) {
        return [this, name, content] {
            EXPECT_TRUE(WriteBytes(path(name), content));
            return path(name);
        };
    };
    // Makes a four-second 44.1 kHz MP3 and keeps only the first `keep` share of its bytes. 0.5
    // keeps half, which ends inside a frame.
    const auto cut = [this](const char *name, const QStringList &options, double keep) {
        return [this, name, options, keep] {
            const QString file = mp3(name, {44100, 2, 4.0}, options);
            const QByteArray whole = ReadBytes(file);
            EXPECT_TRUE(WriteBytes(file, whole.left(static_cast<int>(whole.size() * keep))));
            return file;
        };
    };
    const Case cases[] = {
        {"text named .mp3", bytes("text.mp3", "This is a text file, not audio.\n"), "not an audio file",
         Kind::SourceDamaged},
        // Found by the fuzzer: resampling from it took over a minute and gigabytes in one call.
        {"WAV header claiming 1,275,112,516 Hz",
         bytes("fast.wav",
               QByteArray::fromBase64("UklGRjQAAABXQVZFZGF0YRAAAAALMFV6n8TpDjNYfaLH7BE2Zm10IBAAAAABAAIARK"
                                      "wATElTVAAEABAA")),
         "claims a sample rate of 1275112516 Hz", Kind::SourceDamaged},
        {"empty file", bytes("empty.mp3", {}), "empty", Kind::SourceDamaged},
        {"WAV at 268 MHz",
         bytes("fast.wav",
               [] {
                   QByteArray wav = SineWavBytes({44100, 2, 0.5});
                   // In a 44-byte WAV header the sample rate is little-endian at bytes 24 to 27.
                   // Setting byte 27 to 0x10 adds 0x10000000 = 268,435,456 Hz to whatever low
                   // bytes are there.
                   wav[27] = 0x10; // the sample rate field's high byte
                   return wav;
               }()),
         "sample rate", Kind::SourceDamaged},
        {"missing file", [this] { return path("missing.mp3"); }, "does not exist", Kind::SourceUnreadable},
        {"WAV of 12 channels, more than AAC names", bytes("twelve.wav", SineWavBytes({44100, 12, 0.5})),
         "for 12 channels", Kind::SourceUnsupported},
        {"a folder",
         [this] {
             // The result of mkdir is not checked, so the second run of this case, which finds the
             // folder already made, returns the same path.
             QDir().mkdir(path("folder.mp3"));
             return path("folder.mp3");
         },
         "folder", Kind::SourceUnreadable},
        {"MP3 cut inside a frame", cut("cut.mp3", {}, 0.5), "truncated", Kind::SourceDamaged},
        {"MP3 cut inside the header of a frame, fewer frames than its header declares",
         [this] {
             // At 128 kbit/s and 48 kHz every frame has 384 bytes; cut after the 30th and 2 bytes more.
             const QString file = mp3("short.mp3", {48000, 2, 4.0}, {"-b", "128"});
             // Two bytes are fewer than the four of an MP3 frame header, so the partial 32nd frame
             // can't be counted. The expected reason names 30 frames held.
             EXPECT_TRUE(WriteBytes(file, ReadBytes(file).left(31 * 384 + 2))); // the header frame and 30 more
             return file;
         },
         "holds 30 of the", Kind::SourceDamaged},
        {"MP3 with a hole of zeros inside, fewer frames than its header declares",
         [this] {
             const QString file = mp3("holed.mp3", {48000, 2, 4.0}, {"-b", "128"});
             QByteArray holed = ReadBytes(file);
             // Zeros frames 40 to 59, bytes 15360 to 23039, and keeps the file's length, so every
             // later frame stays at its offset.
             holed.replace(40 * 384, 20 * 384, QByteArray(20 * 384, '\0'));
             EXPECT_TRUE(WriteBytes(file, holed));
             return file;
         },
         "the file is damaged", Kind::SourceDamaged},
        {"FLAC cut short: fewer samples than its header declares",
         [this] {
             const QString file = ffmpegFile("cut.flac", {44100, 2, 4.0}, {"-c:a", "flac"});
             const QByteArray whole = ReadBytes(file);
             // Half the FLAC's bytes leave fewer samples than its stream header declares. The
             // expected reason is the engine's own constant, so its wording isn't copied here.
             EXPECT_TRUE(WriteBytes(file, whole.left(whole.size() / 2)));
             return file;
         },
         engine::PartialResultReason, Kind::SourceDamaged},
    };
    const QString result = path(QStringLiteral("result.aac"));
    for (const Case &c : cases) {
        for (const bool olderResult : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (olderResult ? ", older result present" : ""));
            // Removing first keeps the older file written in the previous run from carrying over
            // into a run that expects none.
            QFile::remove(result);
            if (olderResult) {
                ASSERT_TRUE(WriteBytes(result, "an older result"));
            }
            // The source is made again in each run, so the run with the older result sees the same
            // input as the run without it.
            const QString source = c.make();
            const QByteArray before = ReadBytes(source);
            const engine::ConversionResult conversion = convert(source, result);
            EXPECT_EQ(conversion.status, engine::ConversionResult::Status::Failed);
            EXPECT_NE(conversion.reason.find(c.reason), std::string::npos) << conversion.reason;
            // Comparing names rather than the enum values makes a mismatch print readable kinds.
            EXPECT_EQ(engine::FailureKindName(conversion.kind), engine::FailureKindName(c.kind));
            EXPECT_EQ(QFileInfo::exists(result), olderResult);
            if (olderResult) {
                EXPECT_EQ(ReadBytes(result), "an older result");
            }
            EXPECT_EQ(ReadBytes(source), before);
            EXPECT_EQ(hiddenEntries(), QStringList());
        }
    }
}

TEST_F(EngineConversion, NeverReplacesTheSource)
{
    // A WAV file named like its own result.
    const QString source = wav(QStringLiteral("audio.aac"), {44100, 1, 0.5});
    const QByteArray before = ReadBytes(source);
    // The same path is both source and destination, and converting must fail before any write,
    // with the source's bytes unchanged.
    const engine::ConversionResult conversion = convert(source, source);
    EXPECT_FALSE(conversion.converted());
    EXPECT_NE(conversion.reason.find("would replace the source"), std::string::npos) << conversion.reason;
    EXPECT_EQ(conversion.kind, engine::FailureKind::OutputNotWritable);
    EXPECT_EQ(ReadBytes(source), before);
}

TEST_F(EngineConversion, AReadOnlyFolderFailsWithPermissionDenied)
{
    const QString source = mp3(QStringLiteral("song.mp3"), {44100, 2, 1.0});
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // The owner may read and enter `locked` but not write in it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Nobody may come in and read the source, not write in the locked folder.
    ASSERT_TRUE(QFile::setPermissions(
        folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    engine::ConversionResult conversion;
    {
        // The conversion runs inside this scope and the scope closes before any check, so the
        // checks and the cleanup below run as the test's usual user.
        const UnprivilegedScope unprivileged;
        ASSERT_TRUE(unprivileged.unprivileged()) << "cannot act as nobody here";
        // If this write succeeds, this user bypasses the permission bits, and the failure being
        // tested could not happen.
        ASSERT_FALSE(WriteBytes(locked + "/probe", "x")) << "permissions are not enforced for this user";
        conversion = convert(source, locked + "/song.aac");
    }
    // Gives back write permission, so QTemporaryDir can remove `locked` and its parent when the
    // fixture ends.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(conversion.converted());
    EXPECT_NE(conversion.reason.find("Permission denied"), std::string::npos) << conversion.reason;
    EXPECT_EQ(conversion.kind, engine::FailureKind::OutputNotWritable);
    // The error is compared as a std::errc, so the engine reports the system error itself and not
    // only its text.
    EXPECT_EQ(conversion.error, std::errc::permission_denied);
    // No partial or temporary file may stay in the folder that could not be written.
    EXPECT_TRUE(QDir(locked).isEmpty());
}

TEST_F(EngineConversion, AStopEndsTheConversionWithinASecondAndLeavesNoFile)
{
    // 120 s at 64 kbit/s makes a conversion long enough to be still running when the stop comes
    // 200 ms in.
    const QString source = mp3(QStringLiteral("long.mp3"), {44100, 2, 120.0}, {"-b", "64"});
    const QString result = path(QStringLiteral("long.aac"));
    std::atomic<bool> stop{false};
    // The stopper thread writes `stopped`, and this thread reads it only after join, which orders
    // the write before the read.
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stopped = std::chrono::steady_clock::now();
        stop = true;
    });
    const engine::ConversionResult conversion = convert(source, result, &stop);
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_EQ(conversion.status, engine::ConversionResult::Status::Stopped);
    // Time is measured from the moment the flag is set to the moment Convert returns, so time
    // spent converting before the stop does not count.
    EXPECT_LT(ended - stopped, std::chrono::seconds(1));
    EXPECT_FALSE(QFileInfo::exists(result));
    EXPECT_EQ(hiddenEntries(), QStringList());
}

} // namespace
