// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli with two jobs under the faults the window's matrix meets: permissions (run as
// nobody, since root passes every permission check), folders and sources that vanish during the
// run, a full disk, kills, a huge list of mostly missing files and a long run. Whatever happens,
// every file under a result's name is complete, every source without a result is named in the
// summary, and a later run finishes what is left.
#include "driver_client.h"

#include "support/conversion_checks.h"
#include "support/sanitizer_build.h"
#include "support/media_helpers.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include <unistd.h>

namespace {

const QString Cli = QStringLiteral(CLI_PATH);
const SineWav Tone{44100, 2, 4.0};

/** An MP3 of the tone, made once. */
const QByteArray &ToneMp3()
{
    static const QByteArray bytes = [] {
        QTemporaryDir folder;
        const QString wav = folder.filePath(QStringLiteral("tone.wav"));
        const QString mp3 = folder.filePath(QStringLiteral("tone.mp3"));
        return WriteBytes(wav, SineWavBytes(Tone)) && EncodeMp3(wav, mp3) ? ReadBytes(mp3) : QByteArray();
    }();
    return bytes;
}

/** What a run's summary said: its counts and each failed source with its reason. */
struct Summary
{
    int converted = -1;
    int skipped = -1;
    int failed = -1;
    std::map<QString, QString> reasons;
};

Summary ReadSummary(const QByteArray &output)
{
    Summary summary;
    static const QRegularExpression counts(QStringLiteral("^(\\d+) converted, (\\d+) skipped, (\\d+) failed"));
    static const QRegularExpression named(QStringLiteral("^  (.+?): (.+)$"));
    bool inFailed = false;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (const QRegularExpressionMatch m = counts.match(text); m.hasMatch()) {
            summary.converted = m.captured(1).toInt();
            summary.skipped = m.captured(2).toInt();
            summary.failed = m.captured(3).toInt();
        } else if (text == QLatin1String("Failed:")) {
            inFailed = true;
        } else if (const QRegularExpressionMatch failure = named.match(text); inFailed && failure.hasMatch()) {
            summary.reasons[failure.captured(1)] = failure.captured(2);
        }
    }
    return summary;
}

/** The hidden name a result is written under until it is complete. */
bool IsTemporaryName(const QString &entry)
{
    return entry.startsWith(QLatin1Char('.')) && entry.contains(QLatin1String(".aac."));
}

/** Moves a folder away from its name in one step, to "<name>.aside". */
void MoveAside(const QString &folder)
{
    ASSERT_TRUE(QDir().rename(folder, folder + QLatin1String(".aside"))) << folder.toStdString();
}

class CliMatrix : public ::testing::Test
{
protected:
    QTemporaryDir scratch_;
    QString root_;

    void SetUp() override
    {
        ASSERT_FALSE(ToneMp3().isEmpty());
        // Reachable for nobody, for the cases that run as nobody.
        ASSERT_TRUE(scratch_.isValid() && SetMode(scratch_.path(), 0755));
        root_ = scratch_.path() + QStringLiteral("/tree");
        ASSERT_TRUE(QDir().mkpath(root_));
    }

    void TearDown() override { EndProcessesIn(root_); }

    QString path(const QString &name) const { return root_ + QLatin1Char('/') + name; }

    /**
     * A run into "out" whose disk fills: `fullRun` converts "in" (twelve sources, the last one
     * converted before, so that it is judged once the disk is full) with room for two or three more results (about 64
     * KB each); `freeSpace` makes room for the rest. The files under way fail, the rest are not started, nothing
     * partial is left, and a rerun finishes.
     */
    void checkFullDisk(const std::function<ProcessResult()> &fullRun, const std::function<bool()> &freeSpace)
    {
        const QStringList in = sources("in", 12);
        ASSERT_EQ(cli({"-o", "out", in.last()}).exitCode, 0);
        const QByteArray earlier = ReadBytes(path("out/0011.aac"));

        const ProcessResult full = fullRun();
        ASSERT_TRUE(full.finished);
        EXPECT_EQ(full.exitCode, 1);
        const Summary summary = ReadSummary(full.standardOutput);
        EXPECT_EQ(summary.skipped, 1);
        EXPECT_GT(summary.converted, 0);
        // Only the files under way when the disk filled fail (two jobs); the rest are not started, said once.
        EXPECT_GT(summary.failed, 0);
        EXPECT_LE(summary.failed, 2) << full.standardOutput.constData();
        for (const auto &[source, reason] : summary.reasons)
            EXPECT_TRUE(reason.contains(QLatin1String("No space left on device"))) << reason.toStdString();
        const int notStarted = static_cast<int>(in.size()) - summary.skipped - summary.converted - summary.failed;
        EXPECT_GT(notStarted, 0);
        EXPECT_TRUE(full.standardOutput.contains(
            QStringLiteral(", %1 not started: the output's file system is full\n").arg(notStarted).toUtf8()))
            << full.standardOutput.constData();
        EXPECT_EQ(full.standardError.count("the output's file system is full"), 1) << full.standardError.constData();
        // Nothing partial is left: each entry is a whole result, the earlier one unchanged.
        EXPECT_EQ(completeResults(path("out"), {"filler"}).size(), qsizetype{1} + summary.converted);
        EXPECT_EQ(ReadBytes(path("out/0011.aac")), earlier);

        ASSERT_TRUE(freeSpace());
        const ProcessResult rerun = cli({"-o", "out", "in"});
        EXPECT_EQ(rerun.exitCode, 0) << rerun.standardOutput.constData();
        EXPECT_EQ(ReadSummary(rerun.standardOutput).converted, summary.failed + notStarted);
        EXPECT_EQ(completeResults(path("out")).size(), in.size());
        EXPECT_EQ(ReadBytes(path("out/0011.aac")), earlier);
    }

    /** `count` copies of the tone's MP3, folder/0000.mp3 on. */
    QStringList sources(const QString &folder, int count) const
    {
        QDir().mkpath(path(folder));
        QStringList made;
        for (int i = 0; i < count; ++i) {
            made << path(QStringLiteral("%1/%2.mp3").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
            EXPECT_TRUE(WriteBytes(made.last(), ToneMp3()));
        }
        return made;
    }

    QStringList command(const QStringList &arguments, DriverUser user) const
    {
        const QStringList run = QStringList{Cli, QStringLiteral("-j"), QStringLiteral("2")} + arguments;
        return user == DriverUser::Unprivileged ? UnprivilegedCommand(run) : run;
    }

    ProcessResult cli(const QStringList &arguments, DriverUser user = DriverUser::Self) const
    {
        QStringList run = command(arguments, user);
        const QString program = run.takeFirst();
        return RunProcess(program, run, 120000, root_);
    }

    void start(QProcess &process, const QStringList &arguments) const
    {
        QStringList run = command(arguments, DriverUser::Self);
        process.setWorkingDirectory(root_);
        process.start(run.takeFirst(), run);
        ASSERT_TRUE(process.waitForStarted());
    }

    /** Waits until the folder holds `count` results (or the run ends); false when it never did. */
    static bool waitForResults(const QString &folder, int count, const QProcess &process)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            if (QDir(folder).entryList({QStringLiteral("*.aac")}, QDir::Files).size() >= count)
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(5);
        }
        return false;
    }

    /**
     * The base names of the results in `folder`, each checked to be the tone whole; anything else
     * there fails the test, except the names in `others` and, with `temporaryAllowed`, hidden
     * temporary files.
     */
    static QStringList completeResults(const QString &folder, const QStringList &others = {},
                                       bool temporaryAllowed = false)
    {
        QStringList results;
        for (const QString &entry : EntriesOf(folder)) {
            if (others.contains(entry) || (temporaryAllowed && IsTemporaryName(entry)))
                continue;
            SCOPED_TRACE(entry.toStdString());
            EXPECT_TRUE(entry.endsWith(QLatin1String(".aac")) && !entry.startsWith(QLatin1Char('.')));
            EXPECT_EQ(ConversionProblem(folder + QLatin1Char('/') + entry, Tone).toStdString(), "");
            results << QFileInfo(entry).completeBaseName();
        }
        return results;
    }

    /**
     * Every source is counted once and no named source has a result; with `resultsKept` (nothing
     * removed them), every source not named has one.
     */
    static void eachSourceConvertedOrNamed(const QStringList &sources, const QStringList &results,
                                           const Summary &summary, bool resultsKept = true)
    {
        EXPECT_EQ(summary.failed, static_cast<int>(summary.reasons.size()));
        EXPECT_EQ(summary.converted + summary.skipped + summary.failed, sources.size());
        for (const QString &source : sources) {
            SCOPED_TRACE(source.toStdString());
            const bool named = summary.reasons.count(source) > 0;
            const bool result = results.contains(QFileInfo(source).completeBaseName());
            EXPECT_FALSE(named && result);
            if (resultsKept) {
                EXPECT_TRUE(named || result);
            }
        }
    }
};

TEST_F(CliMatrix, PermissionsLoseNothing)
{
    ASSERT_TRUE(CanRunUnprivileged()) << "cannot run as an unprivileged user here (setpriv failed)";
    const struct
    {
        const char *name;
        std::function<bool(const QStringList &sources)> change;
        QList<int> failed;
    } cases[] = {
        {"unreadable source", [](const QStringList &sources) { return SetMode(sources[1], 0); }, {1}},
        // The first source is skipped: its earlier result is there and --overwrite is not given.
        {"read-only output folder", [this](const QStringList &) { return SetMode(path("out"), 0555); }, {1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("in")).removeRecursively();
        QDir(path("out")).removeRecursively();
        const QStringList in = sources("in", 3);
        // A whole earlier result of the first source.
        ASSERT_EQ(cli({"-q", "-o", "out", in[0]}).exitCode, 0);
        const QByteArray earlier = ReadBytes(path("out/0000.aac"));
        ASSERT_TRUE(GiveToUnprivileged(root_));
        ASSERT_TRUE(c.change(in));

        const ProcessResult run = cli({"-o", "out", "in"}, DriverUser::Unprivileged);
        SetMode(path("out"), 0755);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.constData();
        Summary summary = ReadSummary(run.standardOutput);
        EXPECT_EQ(static_cast<int>(summary.reasons.size()), c.failed.size()) << run.standardOutput.constData();
        for (int i : c.failed)
            EXPECT_TRUE(summary.reasons[in[i]].endsWith(QLatin1String(": Permission denied")))
                << run.standardOutput.constData();
        // A whole earlier result is kept (no --overwrite here).
        EXPECT_EQ(ReadBytes(path("out/0000.aac")), earlier);
        for (const QString &entry : EntriesOf(path("out"))) {
            if (entry != QLatin1String("0000.aac")) {
                EXPECT_EQ(ConversionProblem(path("out/" + entry), Tone).toStdString(), "");
            }
        }
        EXPECT_EQ(EntriesOf(path("out")).size(), 3 - c.failed.size());
    }
}

TEST_F(CliMatrix, FoldersAndSourcesVanishingDuringTheRunLoseNothing)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &root)> change;
        const char *outputIs; // what stands under the output folder's name after the run
    } cases[] = {
        // The folder leaves its name at once (as a move to the trash does); deleting it file by file
        // would race with the run's own new files and could leave the folder standing.
        {"output folder deleted", [](const QString &root) { MoveAside(root + "/out"); }, "nothing"},
        {"output folder replaced by a file",
         [](const QString &root) {
             MoveAside(root + "/out");
             WriteBytes(root + "/out", "a file");
         },
         "the file"},
        {"sources deleted", [](const QString &root) { QDir(root + "/in").removeRecursively(); }, "the folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("out"));
        QDir(path("out")).removeRecursively();
        QDir(path("out.aside")).removeRecursively();
        QDir(path("in")).removeRecursively();
        const QStringList in = sources("in", 48);

        QProcess process;
        start(process, {"-o", "out", "in"});
        ASSERT_TRUE(waitForResults(path("out"), 1, process));
        c.change(root_);
        ASSERT_TRUE(process.waitForFinished(60000));
        const Summary summary = ReadSummary(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), summary.failed > 0 ? 1 : 0);

        if (QString(c.outputIs) == "the folder") {
            eachSourceConvertedOrNamed(in, completeResults(path("out")), summary, false);
            continue;
        }
        // The folder the run holds is gone: the run stops, makes nothing under its name again, and
        // names the cause for every file it did not convert.
        if (QString(c.outputIs) == "the file")
            EXPECT_EQ(ReadBytes(path("out")), QByteArray("a file"));
        else
            EXPECT_FALSE(QFileInfo::exists(path("out")));
        EXPECT_EQ(summary.failed, in.size() - summary.converted);
        EXPECT_GT(summary.failed, 0);
        for (const auto &[source, reason] : summary.reasons)
            EXPECT_TRUE(reason.contains(QLatin1String("the output folder is no longer reachable")))
                << reason.toStdString();
    }
}

TEST_F(CliMatrix, AFullOutputFileSystemStopsStartingFilesKeepsWholeResultsAndARerunConvertsTheRest)
{
    ASSERT_EQ(::geteuid(), 0u) << "a small file system can only be mounted as root";
    const SmallFileSystem disk(path("out"), 1024);
    ASSERT_TRUE(disk.mounted()) << "tmpfs cannot be mounted here";
    checkFullDisk(
        [&] {
            return disk.leaveRoom(160 * 1024) ? cli({"-o", "out", "in"}) : ProcessResult{};
        },
        [&] { return QFile::remove(path("out/filler")); });
}

TEST_F(CliMatrix, WritesFailingAsOnAFullDiskStopStartingFilesForAnyUser)
{
    ASSERT_TRUE(QDir().mkpath(path("out")));
    const QString out = QFileInfo(path("out")).canonicalFilePath();
    checkFullDisk(
        [&] {
            QStringList run = command({"-o", "out", "in"}, DriverUser::Self);
            run.prepend("FAILING_WRITES_ROOM=" + QString::number(160 * 1024));
            run.prepend("FAILING_WRITES_FOLDER=" + out);
            run.prepend(QStringLiteral("LD_PRELOAD=" FAILING_WRITES_PATH));
            // In a sanitizer build the library comes before the sanitizer's runtime.
            run.prepend("ASAN_OPTIONS=" + qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
            return RunProcess(QStringLiteral("env"), run, 120000, root_);
        },
        [] { return true; });
}

TEST_F(CliMatrix, KilledAtSeveralMomentsLeavesOnlyWholeResultsAndARerunFinishes)
{
    const QStringList in = sources("in", 12);
    for (int resultsBeforeTheKill : {0, 1, 5}) {
        SCOPED_TRACE(resultsBeforeTheKill);
        QDir(path("out")).removeRecursively();
        QProcess process;
        start(process, {"-o", "out", "in"});
        if (resultsBeforeTheKill > 0) {
            ASSERT_TRUE(waitForResults(path("out"), resultsBeforeTheKill, process));
        }
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        // A kill can leave a hidden temporary file, never a partial result under a result's name.
        const QStringList before = completeResults(path("out"), {}, true);
        EXPECT_GE(before.size(), resultsBeforeTheKill);

        const ProcessResult rerun = cli({"-o", "out", "in"});
        EXPECT_EQ(rerun.exitCode, 0) << rerun.standardOutput.constData();
        const Summary summary = ReadSummary(rerun.standardOutput);
        EXPECT_EQ(summary.skipped, before.size());
        EXPECT_EQ(completeResults(path("out"), {}, true).size(), in.size());
    }
}

TEST_F(CliMatrix, TenThousandInputsMostOfThemMissingAreNamedBeforeAnythingIsMade)
{
    const QStringList present = sources("in", 10);
    QStringList arguments{"-o", "out"};
    QStringList missing;
    for (int i = 0; i < 10000; ++i) {
        if (i % 1000 == 0) {
            arguments << present[i / 1000];
        } else {
            missing << path(QStringLiteral("gone/%1.mp3").arg(i, 5, 10, QLatin1Char('0')));
            arguments << missing.last();
        }
    }
    const ProcessResult run = cli(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    const QString errors = QString::fromUtf8(run.standardError);
    for (const QString &source : missing)
        ASSERT_TRUE(errors.contains("'" + source + "' does not exist")) << source.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("out")));
}

/** Resident size of a process in kB, from /proc; 0 when it is gone. */
long ResidentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// A long run's resident size stays flat: its peak while the second half converts is within a few
// MB of its peak during the first half. TALLOWMERE_CLI_SOAK_FILES sets the number of files.
TEST_F(CliMatrix, ResidentSizeStaysFlatOverALongRun)
{
    const int files = qEnvironmentVariableIntValue("TALLOWMERE_CLI_SOAK_FILES") > 0
        ? qEnvironmentVariableIntValue("TALLOWMERE_CLI_SOAK_FILES")
        : 200;
    const QStringList in = sources("in", files);
    QProcess process;
    start(process, {"-o", "out", "in"});
    long firstHalf = 0;
    long secondHalf = 0;
    while (!process.waitForFinished(20)) {
        const int done = QDir(path("out")).entryList({QStringLiteral("*.aac")}, QDir::Files).size();
        const long resident = ResidentKilobytes(process.processId());
        long &peak = done < files / 2 ? firstHalf : secondHalf;
        peak = std::max(peak, resident);
    }
    EXPECT_EQ(process.exitCode(), 0);
    std::printf("resident size peak: %ld kB over the first %d files, %ld kB over the rest\n", firstHalf, files / 2,
                secondHalf);
    EXPECT_GT(firstHalf, 0);
    // Under AddressSanitizer freed memory waits in quarantine, so sizes say nothing there;
    // LeakSanitizer checks the run at its exit instead.
#ifndef TALLOWMERE_ASAN
    EXPECT_LE(secondHalf, firstHalf + 4 * 1024);
#endif
    EXPECT_EQ(ReadSummary(process.readAllStandardOutput()).converted, files);
    for (int i : {0, files / 2, files - 1})
        EXPECT_EQ(
            ConversionProblem(path(QStringLiteral("out/%1.aac").arg(i, 4, 10, QLatin1Char('0'))), Tone).toStdString(),
            "");
}

} // namespace
