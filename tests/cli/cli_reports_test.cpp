// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line says: --json objects, --quiet and a line per file, --help and --version,
// refusals of wrong arguments with one line, and a --list that cannot be written whole.
#include "cli_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// In one folder, one source converts and one fails. A run in which any file failed ends with exit
// code 1.
TEST_F(TallowmereCli, JsonAndQuietAndPerFileLines)
{
    mp3("in/good.mp3");
    ASSERT_TRUE(WriteBytes(path("in/bad.mp3"), "not audio"));

    // With --json, each file gets one JSON object on its own line of stdout, while the summary
    // goes to stderr.
    const ProcessResult json = cli({"--json", "-j", "1", "in"});
    EXPECT_EQ(json.exitCode, 1);
    std::map<QString, QJsonObject> objects;
    // Trimming removes the final newline, so no empty last line is parsed.
    for (const QByteArray &line : json.standardOutput.trimmed().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // Objects are keyed by file name alone, because the "source" value may hold a longer path.
        objects[QFileInfo(object["source"].toString()).fileName()] = object;
    }
    // A line that is not JSON parses to an empty object, which is filed under an empty name. Such
    // a line makes the count differ from 2, and the output is printed.
    ASSERT_EQ(objects.size(), 2u) << json.standardOutput.constData();
    EXPECT_EQ(objects["good.mp3"]["status"].toString(), "converted");
    EXPECT_EQ(objects["good.mp3"]["destination"].toString(), path("in/good.aac"));
    EXPECT_NEAR(objects["good.mp3"]["audio_seconds"].toDouble(), 2.0, 0.1);
    EXPECT_GT(objects["good.mp3"]["wall_seconds"].toDouble(), 0.0);
    EXPECT_EQ(objects["bad.mp3"]["status"].toString(), "failed");
    EXPECT_FALSE(objects["bad.mp3"]["reason"].toString().isEmpty());
    EXPECT_TRUE(json.standardError.contains("1 converted, 0 skipped, 1 failed")) << json.standardError.constData();

    // --overwrite makes good.mp3 convert again instead of being skipped. In quiet mode stdout
    // stays empty and stderr has a single line, naming the failed file.
    const ProcessResult quiet = cli({"--quiet", "--overwrite", "in"});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_TRUE(quiet.standardOutput.isEmpty()) << quiet.standardOutput.constData();
    EXPECT_EQ(quiet.standardError.count('\n'), 1) << quiet.standardError.constData();
    EXPECT_TRUE(quiet.standardError.contains("bad.mp3")) << quiet.standardError.constData();

    // Not a terminal: a line for each file, then the summary.
    const ProcessResult lines = cli({"in"});
    // good.mp3 already has its result from the earlier runs and there is no --overwrite this time,
    // so it is reported as skipped.
    EXPECT_TRUE(lines.standardOutput.contains("skipped: " + path("in/good.mp3").toUtf8()))
        << lines.standardOutput.constData();
    EXPECT_TRUE(lines.standardOutput.contains("failed: " + path("in/bad.mp3").toUtf8()))
        << lines.standardOutput.constData();
}

// Help and version exit with 0 and print to stdout. Every refusal, including no arguments at all
// and a folder with no source in it, exits with 2.
TEST_F(TallowmereCli, AnswersHelpAndVersionAndRefusesWrongArgumentsAndNoInput)
{
    // A folder that exists but holds no file to convert counts as no input.
    QDir().mkdir(path("empty folder"));
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *stdoutStart;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: tallowmere-cli"},
        {{"--version"}, 0, "tallowmere-cli 1."},
        {{}, 2, nullptr},
        {{"--bogus", "x.mp3"}, 2, nullptr},
        {{"-j", "0", "x.mp3"}, 2, nullptr},
        {{"-b", "fast", "x.mp3"}, 2, nullptr},
        {{"--keep-tree", "x.mp3"}, 2, nullptr},
        {{"-o"}, 2, nullptr},
        {{"empty folder"}, 2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProcessResult run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // For a refusal, stderr must have exactly one line: the reason.
        if (c.stdoutStart) {
            EXPECT_TRUE(run.standardOutput.startsWith(c.stdoutStart)) << run.standardOutput.constData();
        } else {
            EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.constData();
        }
    }
}

TEST_F(TallowmereCli, AListThatCannotBeWrittenWhollyFails)
{
    mp3("song.mp3");
    // sh sets "$0" to the path of the CLI, so the redirection applies only to the CLI's stdout.
    // Every write to /dev/full fails, so the list cannot be written. The run gets a 60000 ms limit
    // and starts in the test folder.
    const ProcessResult full
        = RunProcess(QStringLiteral("sh"), {"-c", "\"$0\" --list song.mp3 >/dev/full", Cli}, 60000, folder_.path());
    EXPECT_EQ(full.exitCode, 1) << full.standardError.constData();
    EXPECT_TRUE(full.standardError.contains("could not be written")) << full.standardError.constData();
}

} // namespace
