// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli where result names meet: sources whose results differ only in letter case on an
// exFAT stick through FUSE (numbered with --rename-clashes, never replacing one another across
// runs), numbered names that depend only on the set of sources, and a source whose audio was
// replaced after its result was made. Each result is told apart by the length of the audio it holds.
#include "support/conversion_checks.h"
#include "support/exfat_file_system.h"
#include "support/media_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

namespace {

const QString Cli = QStringLiteral(CLI_PATH);

// Pairs of names that exFAT holds as one: ASCII, Latin-1 and Cyrillic letters.
const struct CasePair
{
    const char *row;
    QString upper;
    QString lower;
} CasePairs[] = {
    {"ASCII", QStringLiteral("Song"), QStringLiteral("song")},
    {"Latin", QStringLiteral("Ä"), QStringLiteral("ä")},
    {"Cyrillic", QStringLiteral("Ёлка"), QStringLiteral("ёлка")},
};

class CaseClash : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    /** An MP3 of a tone `seconds` long at `name`: lengths tell the results apart. */
    QString mp3(const QString &name, double seconds, double frequency = 440.0) const
    {
        EXPECT_TRUE(MakeMp3(path(name), {44100, 2, seconds, WavEncoding::Pcm16, false, frequency}));
        return path(name);
    }

    ProcessResult cli(const QStringList &arguments) const { return RunProcess(Cli, arguments, 120000, folder_.path()); }

    /** The --list lines of a run as "ACTION RESULT-NAME". */
    QStringList listed(const QStringList &arguments) const
    {
        const ProcessResult list = cli(QStringList{"--list"} + arguments);
        EXPECT_EQ(list.exitCode, 0) << list.standardError.constData();
        QStringList actions;
        for (const QByteArray &line : list.standardOutput.split('\n'))
            if (!line.isEmpty())
                actions << QString::fromUtf8(line.split('\t').value(0)) + ' '
                        + QFileInfo(QString::fromUtf8(line.split('\t').value(2))).fileName();
        return actions;
    }

    /** An exFAT stick mounted at `stick` for the test; a stick that cannot be mounted fails the test. */
    std::unique_ptr<ExfatFileSystem> mountStick()
    {
        auto stick = std::make_unique<ExfatFileSystem>(path("stick.img"), path("stick"), 32);
        if (!stick->mounted()) {
            ADD_FAILURE() << "exFAT through FUSE cannot be mounted here (needs root, a loop device and /dev/fuse): "
                          << stick->problem().toStdString();
            return nullptr;
        }
        return stick;
    }
};

TEST_F(CaseClash, RenameClashesKeepsBothResultsOnExfatAndTheClashAdvisesIt)
{
    const auto stick = mountStick();
    if (!stick)
        return;
    for (const CasePair &pair : CasePairs) {
        SCOPED_TRACE(pair.row);
        const QString in = QStringLiteral("in/%1/").arg(pair.row);
        const QString out = QStringLiteral("stick/%1").arg(pair.row);
        const QString upper = mp3(in + pair.upper + ".mp3", 2.0, 300.0);
        const QString lower = mp3(in + pair.lower + ".mp3", 3.0, 800.0);

        const ProcessResult refused = cli({"-o", out, in});
        EXPECT_EQ(refused.exitCode, 2) << refused.standardError.constData();
        EXPECT_TRUE(refused.standardError.contains("--rename-clashes")) << refused.standardError.constData();
        EXPECT_EQ(EntriesOf(path(out)), QStringList());

        const ProcessResult renamed = cli({"--rename-clashes", "-o", out, in});
        EXPECT_EQ(renamed.exitCode, 0) << renamed.standardOutput.constData() << renamed.standardError.constData();
        const QString numbered = pair.lower + " (2).aac";
        ASSERT_EQ(EntriesOf(path(out)), QStringList({pair.upper + ".aac", numbered}));
        EXPECT_EQ(ResultProblem(path(out + "/" + pair.upper + ".aac"), upper).toStdString(), "");
        EXPECT_EQ(ResultProblem(path(out + "/" + numbered), lower).toStdString(), "");

        // Given the other way round, each source finds its own result again.
        const ProcessResult again = cli({"--rename-clashes", "-o", out, lower, upper});
        EXPECT_EQ(again.exitCode, 0) << again.standardOutput.constData();
        EXPECT_TRUE(again.standardOutput.contains("0 converted, 2 skipped")) << again.standardOutput.constData();
    }
}

TEST_F(CaseClash, FollowingTheAdviceOneSourceAtATimeOnExfatLosesNothing)
{
    const auto stick = mountStick();
    if (!stick)
        return;
    // The second source longer (it was redone as "no whole result") and shorter (it was skipped as existing).
    const struct
    {
        const char *name;
        double firstSeconds;
        double secondSeconds;
    } lengths[] = {{"second longer", 2.0, 3.0}, {"second shorter", 3.0, 2.0}};
    for (const auto &length : lengths) {
        for (const CasePair &pair : CasePairs) {
            SCOPED_TRACE(std::string(length.name) + ", " + pair.row);
            const QString in = QStringLiteral("in/%1 %2/").arg(length.name, pair.row);
            const QString out = QStringLiteral("stick/%1 %2").arg(length.name, pair.row);
            const QString first = mp3(in + pair.upper + ".mp3", length.firstSeconds, 300.0);
            const QString second = mp3(in + pair.lower + ".mp3", length.secondSeconds, 800.0);

            ASSERT_EQ(cli({"-o", out, first}).exitCode, 0);
            EXPECT_EQ(listed({"-o", out, second}), QStringList("blocked " + pair.lower + ".aac"));
            const ProcessResult run = cli({"-o", out, second});
            EXPECT_EQ(run.exitCode, 1) << run.standardOutput.constData();
            EXPECT_TRUE(run.standardOutput.contains("--rename-clashes")) << run.standardOutput.constData();
            ASSERT_EQ(EntriesOf(path(out)), QStringList(pair.upper + ".aac"));
            EXPECT_EQ(ResultProblem(path(out + "/" + pair.upper + ".aac"), first).toStdString(), "");

            // As that run advises: both together, the first's result kept as it is.
            const ProcessResult together = cli({"--rename-clashes", "-o", out, in});
            EXPECT_EQ(together.exitCode, 0) << together.standardOutput.constData();
            EXPECT_TRUE(together.standardOutput.contains("1 converted, 1 skipped"))
                << together.standardOutput.constData();
            ASSERT_EQ(EntriesOf(path(out)), QStringList({pair.upper + ".aac", pair.lower + " (2).aac"}));
            EXPECT_EQ(ResultProblem(path(out + "/" + pair.upper + ".aac"), first).toStdString(), "");
            EXPECT_EQ(ResultProblem(path(out + "/" + pair.lower + " (2).aac"), second).toStdString(), "");
        }
    }
}

TEST_F(CaseClash, NumberedNamesDependOnlyOnTheSetOfSources)
{
    // "song (2).mp3" holds the first number's name itself, so the clashing "song.mp3" gets the next.
    const QString upper = mp3("in/Song.mp3", 1.0, 300.0);
    const QString lower = mp3("in/song.mp3", 2.0, 500.0);
    const QString two = mp3("in/song (2).mp3", 3.0, 700.0);
    const std::map<QString, QString> expected{
        {"Song.aac", upper},
        {"song (2).aac", two},
        {"song (3).aac", lower},
    };
    const struct
    {
        const char *name;
        QList<QStringList> runs; // the runs into one folder, each with its arguments
    } cases[] = {
        {"one run", {{upper, lower, two}}},
        {"the other order", {{two, lower, upper}}},
        {"two shards", {{"--shard", "1/2", lower, two, upper}, {"--shard", "2/2", upper, lower, two}}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = QStringLiteral("out%1").arg(++n);
        for (const QStringList &arguments : c.runs) {
            const ProcessResult run = cli(QStringList{"--rename-clashes", "--portable-names", "-o", out} + arguments);
            EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData() << run.standardError.constData();
        }
        QStringList names;
        for (const auto &[name, source] : expected)
            names << name;
        ASSERT_EQ(EntriesOf(path(out)), names);
        for (const auto &[name, source] : expected)
            EXPECT_EQ(ResultProblem(path(out + "/" + name), source).toStdString(), "") << name.toStdString();
    }

    // Names of 254 bytes: the number stays, the base name is cut before it on a character boundary.
    const QString longUpper = mp3("long/" + QStringLiteral("Ё").repeated(125) + ".mp3", 1.0, 300.0);
    const QString longLower = mp3("long/" + QStringLiteral("ё").repeated(125) + ".mp3", 2.0, 500.0);
    const ProcessResult run = cli({"--rename-clashes", "--portable-names", "-o", "long-out", "long"});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData() << run.standardError.constData();
    const QString cut = QStringLiteral("ё").repeated(123) + " (2).aac";
    ASSERT_EQ(EntriesOf(path("long-out")), QStringList({QStringLiteral("Ё").repeated(125) + ".aac", cut}));
    EXPECT_EQ(ResultProblem(path("long-out/" + QStringLiteral("Ё").repeated(125) + ".aac"), longUpper).toStdString(),
              "");
    EXPECT_EQ(ResultProblem(path("long-out/" + cut), longLower).toStdString(), "");
}

TEST_F(CaseClash, ASourceWhoseAudioWasReplacedIsAnUpdateNotABrokenResult)
{
    const auto stick = mountStick();
    if (!stick)
        return;
    // On this disk the result carries its note of the source; on the stick it carries none.
    for (const QString &out : {QStringLiteral("out"), QStringLiteral("stick/out")}) {
        SCOPED_TRACE(out.toStdString());
        const QString source = mp3("in/song.mp3", 2.0, 300.0);
        ASSERT_EQ(cli({"-o", out, source}).exitCode, 0);
        // A longer recording in its place, made after the result.
        ASSERT_TRUE(QFile::remove(source));
        mp3("in/song.mp3", 4.0, 800.0);

        EXPECT_EQ(listed({"--update", "-o", out, source}), QStringList("update song.aac"));
        const ProcessResult update = cli({"--update", "-o", out, source});
        EXPECT_EQ(update.exitCode, 0) << update.standardOutput.constData();
        EXPECT_TRUE(update.standardOutput.contains("1 converted")) << update.standardOutput.constData();
        EXPECT_FALSE(update.standardError.contains("no whole result")) << update.standardError.constData();
        EXPECT_EQ(ResultProblem(path(out + "/song.aac"), source).toStdString(), "");
        EXPECT_EQ(listed({"--update", "-o", out, source}), QStringList("skip song.aac"));
        QFile::remove(source);
    }
}

} // namespace
