// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli run for real in a folder of its own, on sources made there by lame and ffmpeg.
#pragma once

#include "support/conversion_checks.h"
#include "support/media_helpers.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

// CLI_PATH and AACENC_PATH are macros supplied when the tests are built.
inline const QString Cli = QStringLiteral(CLI_PATH);
inline const QString Aacenc = QStringLiteral(AACENC_PATH);

class TallowmereCli : public ::testing::Test
{
protected:
    // Each test gets a fresh folder, removed with the fixture, and every path below is made inside
    // it.
    QTemporaryDir folder_;

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    // An MP3 file of a tone at `name` (folders made), made by lame.
    QString mp3(const QString &name, const SineWav &tone = {44100, 2, 2.0}, const QStringList &options = {}) const
    {
        const QString file = path(name);
        // EXPECT is used instead of ASSERT because a fatal assertion cannot return from a function
        // with a value. A failure is recorded and the path is returned anyway.
        EXPECT_TRUE(MakeMp3(file, tone, options));
        return file;
    }

    QString ffmpegFile(const QString &name, const SineWav &tone, const QStringList &arguments) const
    {
        // tone.wav is a scratch file, removed afterwards. "-y" lets ffmpeg replace an existing
        // output.
        const QString wav = path(QStringLiteral("tone.wav"));
        EXPECT_TRUE(WriteBytes(wav, SineWavBytes(tone)));
        const ProcessResult run
            = RunProcess(QStringLiteral("ffmpeg"),
                         QStringList{"-nostdin", "-v", "error", "-y", "-i", wav} + arguments + QStringList{path(name)});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        QFile::remove(wav);
        return path(name);
    }

    // The program gets a limit of two minutes and runs in the test's folder, so relative arguments
    // resolve there.
    ProcessResult cli(const QStringList &arguments) const { return RunProcess(Cli, arguments, 120000, folder_.path()); }

    // The contents are keyed by path so that two snapshots compare as wholes.
    static std::map<QString, QByteArray> contentsOf(const QStringList &files)
    {
        std::map<QString, QByteArray> contents;
        for (const QString &file : files)
            contents[file] = ReadBytes(file);
        return contents;
    }
};
