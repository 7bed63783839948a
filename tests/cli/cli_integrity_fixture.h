// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the tests that run tallowmere-cli at the edges of real files and systems: a
// folder of its own per test, the program run or started in it, long sources made cheaply, and
// readers of the run's summary.
#pragma once

#include "driver_client.h"

#include "support/conversion_checks.h"
#include "support/exfat_file_system.h"
#include "support/media_helpers.h"
#include "support/sanitizer_build.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace cli_integrity {

inline const QString Cli = QStringLiteral(CLI_PATH);

/** The lines "  SOURCE: REASON" under a heading of a run's summary, by source. */
inline std::map<QString, QString> SummarySection(const QByteArray &output, const QString &heading)
{
    std::map<QString, QString> entries;
    bool inside = false;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (!text.startsWith(QLatin1String("  "))) {
            inside = text == heading;
        } else if (inside) {
            const qsizetype colon = text.indexOf(QLatin1String(": "));
            entries[text.mid(2, colon - 2)] = colon < 0 ? QString() : text.mid(colon + 2);
        }
    }
    return entries;
}

inline const QString FailedHeading = QStringLiteral("Failed:");
inline const QString SkippedHeading = QStringLiteral("Skipped, with no result of their own:");
inline const QString NotReadHeading = QStringLiteral("Not read, so any files in them were not converted:");

/** Every hidden file below a folder: the temporary files of results not yet complete. */
inline QStringList HiddenFilesBelow(const QString &folder)
{
    QStringList hidden;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (it.fileName().startsWith(QLatin1Char('.')))
            hidden << file;
    }
    return hidden;
}

class CliIntegrity : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    void TearDown() override { EndProcessesIn(folder_.path()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    /** An MP3 of a tone at `name` (folders made), made by lame with the given options. */
    QString mp3(const QString &name, const SineWav &tone, const QStringList &options = {}) const
    {
        const QString file = path(name);
        EXPECT_TRUE(MakeMp3(file, tone, options));
        return file;
    }

    /**
     * A long 8 kHz mono MP3 made cheaply: one minute of the tone encoded once, without lame's
     * header frame, repeated. Every repeat is whole MPEG audio, so the file is valid throughout.
     */
    QString longMp3(const QString &name, int minutes, double frequency, int kilobits = 8) const
    {
        const QString minute = mp3(QStringLiteral("minute.mp3"), {8000, 1, 60.0, WavEncoding::Pcm16, false, frequency},
                                   {"-t", "-b", QString::number(kilobits), "--resample", "8", "-m", "m"});
        const QByteArray once = ReadBytes(minute);
        QFile::remove(minute);
        QDir().mkpath(QFileInfo(path(name)).path());
        EXPECT_TRUE(!once.isEmpty() && WriteBytes(path(name), once.repeated(minutes)));
        return path(name);
    }

    ProcessResult cli(const QStringList &arguments, int timeoutMs = 120000) const
    {
        return RunProcess(Cli, arguments, timeoutMs, folder_.path());
    }

    /** A bash script run in the test's folder, with the program as $CLI. */
    ProcessResult bash(const QString &script, int timeoutMs = 60000) const
    {
        return RunProcess(QStringLiteral("bash"), {"-c", "CLI='" + Cli + "'; " + script}, timeoutMs, folder_.path());
    }

    void start(QProcess &process, const QStringList &arguments) const
    {
        process.setWorkingDirectory(folder_.path());
        process.start(Cli, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    /** Waits until a temporary file appears below `folder` while the run goes on. */
    static bool waitForTemporaryFile(const QString &folder, const QProcess &process)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && process.state() == QProcess::Running) {
            if (!HiddenFilesBelow(folder).isEmpty())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    static void signal(const QProcess &process, const char *name)
    {
        ASSERT_EQ(RunProcess(QStringLiteral("kill"), {name, QString::number(process.processId())}).exitCode, 0);
    }

    /** Each source in `in` has its whole result under the same base name in `out`; nothing else is there. */
    static void eachResultWhole(const QString &in, const QString &out)
    {
        const QStringList sources = QDir(in).entryList(QDir::Files);
        QStringList expected;
        for (const QString &source : sources) {
            SCOPED_TRACE(source.toStdString());
            const QString result = QFileInfo(source).completeBaseName() + QStringLiteral(".aac");
            EXPECT_EQ(ResultProblem(out + "/" + result, in + "/" + source).toStdString(), "");
            expected << result;
        }
        EXPECT_EQ(EntriesOf(out), expected);
    }
};

} // namespace cli_integrity
