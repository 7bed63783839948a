// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/app_error.h"
#include "convert/conversion_script.h"
#include "convert/process_runner.h"
#include "convert/tool_resources.h"
#include "support/media_helpers.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr PathStyle Posix = PathStyle::Posix;

TEST(ToolResources, CarryTheEncoderByteForByteAndNoDecoder)
{
    // The loaded encoder must match, byte for byte, the program file named by
    // TALLOWMERE_TEST_AACENC_PROGRAM. Asking for id 101 afterwards must throw.
    const QByteArray aacenc = LoadToolResource(ToolResource::Aacenc);
    EXPECT_FALSE(aacenc.isEmpty());
    EXPECT_TRUE(aacenc == ReadTestFile(QStringLiteral(TALLOWMERE_TEST_AACENC_PROGRAM)));
    // The decoder is copied from the installed lame, never carried.
    EXPECT_THROW(LoadToolResource(101), AppError);
}

TEST(ToolResources, AnUnknownIdIsAnError)
{
    try {
        // 103 is not a known id. The error expected is number 326 with the id quoted in its text.
        LoadToolResource(103);
        ADD_FAILURE() << "resource 103 was found";
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), 326);
        EXPECT_EQ(error.description(), QStringLiteral("Resource with identifier '103' not found"));
    }
}

class ToolStaging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The space in "temp folder" makes staging and the script handle paths that contain
        // spaces.
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("temp folder")));
    }

    QString inTemp(const QString &name) const { return TempFilePath(temp, name, Posix); }

    static unsigned ModeOf(const QString &path)
    {
        struct stat entry
        { };
        // Returns the permission and special bits, or 0 when stat fails, so a missing file fails a
        // comparison with 0700 instead of crashing. stat follows links.
        return ::stat(QFile::encodeName(path).constData(), &entry) == 0 ? entry.st_mode & 07777 : 0;
    }

    QTemporaryDir root;
    QString temp = root.filePath(QStringLiteral("temp folder"));
};

TEST_F(ToolStaging, WritesEachToolForItsOwnerAloneAndLeavesExistingFilesAlone)
{
    // With no source given, StageTools copies the decoder from InstalledLamePath, as the
    // comparison two lines down checks.
    StageTools(temp, Posix);
    const QByteArray installedLame = ReadTestFile(QLatin1String(InstalledLamePath));
    ASSERT_FALSE(installedLame.isEmpty()) << "the package lame must be installed for the tests";
    EXPECT_TRUE(ReadTestFile(inTemp("lame")) == installedLame);
    EXPECT_TRUE(ReadTestFile(inTemp("aacenc")) == LoadToolResource(ToolResource::Aacenc));
    EXPECT_EQ(ModeOf(inTemp("lame")), 0700u);
    EXPECT_EQ(ModeOf(inTemp("aacenc")), 0700u);

    // A tool left by an earlier run is used as it is, content and mode.
    ASSERT_TRUE(QFile::remove(inTemp("aacenc")));
    WriteTestFile(inTemp("lame"), "stale", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    StageTools(temp, Posix);
    EXPECT_EQ(ReadTestFile(inTemp("lame")), QByteArray("stale"));
    EXPECT_EQ(ModeOf(inTemp("lame")), 0640u);
    EXPECT_TRUE(ReadTestFile(inTemp("aacenc")) == LoadToolResource(ToolResource::Aacenc));
}

TEST_F(ToolStaging, AFolderThatCannotTakeTheToolIsAnError)
{
    // The parent folder does not exist, so writing the tool fails and must throw an AppError.
    EXPECT_THROW(StageTool("image", root.filePath(QStringLiteral("no such folder/lame"))), AppError);
}

// What may stand at the installed decoder's path in place of the system's lame: each is
// refused with the reason, and no tool is staged.
TEST_F(ToolStaging, AnInstalledDecoderThatIsMissingOrNotTheSystemsOwnIsRefused)
{
    const QByteArray lame = ReadTestFile(QLatin1String(InstalledLamePath));
    ASSERT_FALSE(lame.isEmpty()) << "the package lame must be installed for the tests";
    const auto native = [](const QString &path) { return QFile::encodeName(path); };
    // Sets the folder's mode first, then writes a copy of the installed lame into it and sets that
    // copy's mode. Returns the copy's path.
    const auto copyInto = [&](const QString &folder, mode_t folderMode, mode_t mode) {
        EXPECT_EQ(::chmod(native(folder), folderMode), 0);
        WriteTestFile(folder + "/lame", lame);
        EXPECT_EQ(::chmod(native(folder + "/lame"), mode), 0);
        return folder + "/lame";
    };
    struct Case
    {
        const char *name;
        std::function<QString(const QString &folder)> make;
        const char *why;
    };
    // Each case builds something different at folder/lame. The field why is the reason the error
    // message must give for it.
    const Case cases[] = {
        {"another user's copy",
         [&](const QString &folder) {
             // Created by root, this copy would be owned by root, so it is handed to uid 65534.
             // Created by anyone else, it is already not root's.
             const QString path = copyInto(folder, 0755, 0755);
             // Tests run by root give it away; anyone else's copy is theirs, not root's, already.
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(native(path), 65534, 65534), 0);
             }
             return path;
         },
         "is not run: it is not owned by root, so it may not be the system's own."},
        {"a group-writable copy", [&](const QString &folder) { return copyInto(folder, 0755, 0775); },
         "is not run: users other than its owner may change it, so it may not be the system's own."},
        {"a copy in a folder others may write", [&](const QString &folder) { return copyInto(folder, 0777, 0755); },
         "is not run: other users may change the folder it is in, so it may not be the system's own."},
        {"a symbolic link to the installed lame",
         [&](const QString &folder) {
             EXPECT_TRUE(QFile::link(QLatin1String(InstalledLamePath), folder + "/lame"));
             return folder + "/lame";
         },
         "is not run: it is not a regular file, so it may not be the system's own."},
        {"a FIFO",
         [&](const QString &folder) {
             EXPECT_EQ(::mkfifo(native(folder + "/lame"), 0755), 0);
             return folder + "/lame";
         },
         "is not run: it is not a regular file, so it may not be the system's own."},
        {"nothing", [](const QString &folder) { return folder + "/lame"; }, "was not found."},
    };
    int index = 0;
    for (const Case &refused : cases) {
        SCOPED_TRACE(refused.name);
        // Each case gets its own folder, "installed 1", "installed 2" and so on, so what one case
        // leaves behind cannot affect the next.
        const QString folder = root.filePath(QStringLiteral("installed %1").arg(++index));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString source = refused.make(folder);
        try {
            // The third argument replaces the installed decoder path as the source to copy from.
            StageTools(temp, Posix, source);
            ADD_FAILURE() << "staged from " << source.toStdString();
        } catch (const AppError &error) {
            EXPECT_EQ(error.number(), 327);
            EXPECT_EQ(error.description(),
                      "The MP3 decoder " + source + ' ' + refused.why
                          + " The package lame must be installed (apt-get install lame). "
                            "Nothing was converted.");
        }
        // After a refusal the temp folder must be empty: not even aacenc was staged. QDir::System
        // also lists FIFOs and broken links.
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    }
}

TEST_F(ToolStaging, TheStagedDecoderDecodesAnMp3)
{
    // Stages the tools, encodes a test tone to MP3 with the helper, then decodes it with the
    // staged lame to prove the copy runs.
    StageTools(temp, Posix);
    ASSERT_TRUE(WriteBytes(inTemp("tone.wav"), SineWavBytes(SineWav{})));
    ASSERT_TRUE(EncodeMp3(inTemp("tone.wav"), inTemp("tone.mp3")));

    const ProcessResult decoded
        = RunProcess(inTemp("lame"), {"--quiet", "--decode", inTemp("tone.mp3"), inTemp("decoded.wav")});
    ASSERT_TRUE(decoded.finished);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.standardError.toStdString();
    const AudioProbe probe = ProbeAudio(inTemp("decoded.wav"));
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codec, QStringLiteral("pcm_s16le"));
    EXPECT_EQ(probe.sampleRate, 44100);
    // For the size check that follows: 2 × 44100 × 4 = 352,800 bytes, with a tolerance of 44,100
    // bytes, a quarter of a second of this format.
    EXPECT_EQ(probe.channels, 2);
    // Two seconds of 16-bit stereo, give or take the decoder's padding.
    EXPECT_NEAR(ReadTestFile(inTemp("decoded.wav")).size(), 2 * 44100 * 4, 44100);
}

// The staged tools and the script together, run the way a conversion runs them.
TEST_F(ToolStaging, TheScriptTurnsTheStagedMp3IntoAac)
{
    StageTools(temp, Posix);
    const QString script = inTemp(ScriptFileName(Posix));
    // The script goes under its expected name in temp. The MP3 is placed as AudioMp3 and copied to
    // AudioNfo, the inputs the script is shown to consume.
    WriteTestFile(script, ConversionScriptText(temp, Posix).toUtf8());
    ASSERT_TRUE(WriteBytes(inTemp("tone.wav"), SineWavBytes(SineWav{})));
    ASSERT_TRUE(EncodeMp3(inTemp("tone.wav"), inTemp(TempName::AudioMp3)));
    ASSERT_TRUE(QFile::copy(inTemp(TempName::AudioMp3), inTemp(TempName::AudioNfo)));

    // The script path is quoted because the folder name has a space. It runs with temp as its
    // working directory and must exit with 0.
    EXPECT_EQ(RunAndWait(u'"' + script + u'"', 0, temp), 0);

    // After the run, AudioNfo and AudioWav must be gone and only the AAC result left.
    EXPECT_FALSE(QFile::exists(inTemp(TempName::AudioNfo)));
    EXPECT_FALSE(QFile::exists(inTemp(TempName::AudioWav)));
    const AudioProbe probe = ProbeAudio(inTemp(TempName::AudioAac));
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codec, QStringLiteral("aac"));
    EXPECT_EQ(probe.channels, 2);
}
} // namespace
