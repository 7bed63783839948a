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

#include <sys/stat.h>

namespace {
constexpr PathStyle Posix = PathStyle::Posix;

TEST(ToolResources, CarryTheToolProgramsByteForByte)
{
    const QByteArray lame = LoadToolResource(ToolResource::Lame);
    const QByteArray aacenc = LoadToolResource(ToolResource::Aacenc);
    EXPECT_FALSE(lame.isEmpty());
    EXPECT_FALSE(aacenc.isEmpty());
    EXPECT_TRUE(lame == ReadTestFile(QStringLiteral(TALLOWMERE_TEST_LAME_PROGRAM)));
    EXPECT_TRUE(aacenc == ReadTestFile(QStringLiteral(TALLOWMERE_TEST_AACENC_PROGRAM)));
}

TEST(ToolResources, AnUnknownIdIsAnError)
{
    try {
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
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("temp folder")));
    }

    QString inTemp(const QString &name) const { return TempFilePath(temp, name, Posix); }

    static unsigned ModeOf(const QString &path)
    {
        struct stat entry
        { };
        return ::stat(QFile::encodeName(path).constData(), &entry) == 0 ? entry.st_mode & 07777 : 0;
    }

    QTemporaryDir root;
    QString temp = root.filePath(QStringLiteral("temp folder"));
};

TEST_F(ToolStaging, WritesEachToolForItsOwnerAloneAndLeavesExistingFilesAlone)
{
    StageTools(temp, Posix);
    EXPECT_TRUE(ReadTestFile(inTemp("lame")) == LoadToolResource(ToolResource::Lame));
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
    EXPECT_THROW(StageTool("image", root.filePath(QStringLiteral("no such folder/lame"))), AppError);
}

TEST_F(ToolStaging, TheEmbeddedDecoderDecodesAnMp3)
{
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
    EXPECT_EQ(probe.channels, 2);
    // Two seconds of 16-bit stereo, give or take the decoder's padding.
    EXPECT_NEAR(ReadTestFile(inTemp("decoded.wav")).size(), 2 * 44100 * 4, 44100);
}

// The staged tools and the script together, run the way a conversion runs them.
TEST_F(ToolStaging, TheScriptTurnsTheStagedMp3IntoAac)
{
    StageTools(temp, Posix);
    const QString script = inTemp(ScriptFileName(Posix));
    WriteTestFile(script, ConversionScriptText(temp, Posix).toUtf8());
    ASSERT_TRUE(WriteBytes(inTemp("tone.wav"), SineWavBytes(SineWav{})));
    ASSERT_TRUE(EncodeMp3(inTemp("tone.wav"), inTemp(TempName::AudioMp3)));
    ASSERT_TRUE(QFile::copy(inTemp(TempName::AudioMp3), inTemp(TempName::AudioNfo)));

    EXPECT_EQ(RunAndWait(u'"' + script + u'"', 0, temp), 0);

    EXPECT_FALSE(QFile::exists(inTemp(TempName::AudioNfo)));
    EXPECT_FALSE(QFile::exists(inTemp(TempName::AudioWav)));
    const AudioProbe probe = ProbeAudio(inTemp(TempName::AudioAac));
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codec, QStringLiteral("aac"));
    EXPECT_EQ(probe.channels, 2);
}
} // namespace
