// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli's time limits: --time-limit ends a long file, counting the processor time of the
// jobs that help it, and each file's limit is its own however long the library takes together.
#include "cli_integrity_fixture.h"

namespace {

using namespace cli_integrity;

TEST_F(CliIntegrity, TheTimeLimitOptionEndsALongFileOrIsTurnedOff)
{
    longMp3(QStringLiteral("long.mp3"), 60, 440.0);
    const QString shortSource = mp3(QStringLiteral("short.mp3"), {44100, 2, 2.0});
    // An hour is cut into segments, which the second job helps encode: its processor time counts too.
    const ProcessResult limited = bash(
        "TIMEFORMAT='%U %S'; { time \"$CLI\" --json -j 2 --time-limit 1 -o out long.mp3 2> summary.txt; } 2> cpu.txt");
    EXPECT_EQ(limited.exitCode, 1);
    const QJsonObject line = QJsonDocument::fromJson(limited.standardOutput).object();
    EXPECT_EQ(line["reason"], "took too long") << limited.standardOutput.constData();
    EXPECT_EQ(line["kind"], "time-limit");
    EXPECT_EQ(EntriesOf(path("out")), QStringList());
    const QList<QByteArray> cpu = ReadBytes(path("cpu.txt")).trimmed().split(' ');
    ASSERT_EQ(cpu.size(), 2);
    std::printf("processor time under --time-limit 1: %s s user, %s s system\n", cpu[0].constData(),
                cpu[1].constData());
    EXPECT_LT(cpu[0].toDouble() + cpu[1].toDouble(), 1.8) << "processor seconds used under a limit of 1";

    const ProcessResult unlimited = cli({"--time-limit", "0", "-o", "out", "short.mp3"});
    EXPECT_EQ(unlimited.exitCode, 0) << unlimited.standardError.constData();
    EXPECT_EQ(ResultProblem(path("out/short.aac"), shortSource).toStdString(), "");
}

TEST_F(CliIntegrity, TheTimeLimitIsEachFilesOwnWhateverTheLibraryTakesTogether)
{
    // Each file takes a fraction of the limit; together, on one or two workers, many times it.
    const QString first = mp3(QStringLiteral("lib/00.mp3"), {44100, 2, 10.0});
    constexpr int Files = 30;
    for (int i = 1; i < Files; ++i)
        ASSERT_TRUE(QFile::copy(first, path(QStringLiteral("lib/%1.mp3").arg(i, 2, 10, QLatin1Char('0')))));
    for (const char *jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        QDir(path("out")).removeRecursively();
        const ProcessResult run = cli({"--time-limit", "1", "-j", jobs, "-o", "out", "lib"}, 10 * 60 * 1000);
        EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData();
        const QStringList results = EntriesOf(path("out"));
        ASSERT_EQ(results.size(), Files) << run.standardOutput.constData();
        for (const QString &result : {results.first(), results.last()})
            EXPECT_EQ(ResultProblem(path("out/" + result), first).toStdString(), "");
    }
}

} // namespace
