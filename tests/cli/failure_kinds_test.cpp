// SPDX-License-Identifier: GPL-3.0-or-later
// What kind of failure each file of a run met, as --json reports it beside the reason: one run over
// sources and results that each fail their own way, the others converting.
#include "support/conversion_checks.h"
#include "support/media_helpers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

namespace {

const QString Cli = QStringLiteral(CLI_PATH);

struct Line
{
    QString status;
    QJsonValue kind;
    QString reason;
};

/** The run's JSON lines by source; a line that is no JSON object fails the test. */
std::map<QString, Line> LinesBySource(const QByteArray &output)
{
    std::map<QString, Line> lines;
    for (const QByteArray &text : output.split('\n')) {
        if (text.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        EXPECT_TRUE(document.isObject()) << error.errorString().toStdString() << ": " << text.constData();
        const QJsonObject object = document.object();
        lines[object["source"].toString()] = {object["status"].toString(), object["kind"], object["reason"].toString()};
    }
    return lines;
}

TEST(FailureKinds, EachFileSaysWhatKindOfFailureItMetAndTheOthersConvert)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = [&folder](const QString &name) { return folder.filePath(name); };
    ASSERT_TRUE(QDir().mkpath(path("lib/sub")) && QDir().mkpath(path("out/blocked.aac")));
    const QString good = path("lib/good.mp3");
    ASSERT_TRUE(MakeMp3(good, {44100, 2, 2.0}));
    const QByteArray tone = ReadBytes(good);
    ASSERT_TRUE(WriteBytes(path("lib/truncated.mp3"), tone.left(tone.size() / 2)));
    ASSERT_TRUE(MakeMp3(path("lib/free.mp3"), {44100, 1, 2.0}, {"--freeformat", "-b", "400"}));
    // Given by name: the folder walk passes over what is no regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.mp3")).constData(), 0644), 0);
    ASSERT_TRUE(WriteBytes(path("lib/blocked.mp3"), tone));
    // With --keep-tree the result of lib/sub/ goes into out/sub/, which a file holds.
    ASSERT_TRUE(WriteBytes(path("lib/sub/song.mp3"), tone));
    ASSERT_TRUE(WriteBytes(path("out/sub"), "a file, not a folder"));

    const ProcessResult run
        = RunProcess(Cli, {"--json", "-j", "1", "--keep-tree", "-o", "out", "lib", "fifo.mp3"}, 120000, folder.path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.standardError.constData();
    const std::map<QString, Line> lines = LinesBySource(run.standardOutput);
    const struct
    {
        const char *source;
        const char *status;
        const char *kind; // null: none
        const char *reason; // a part of it
    } expected[] = {
        {"lib/good.mp3", "converted", nullptr, ""},
        {"lib/truncated.mp3", "failed", "source-damaged", "truncated"},
        {"lib/free.mp3", "failed", "source-unsupported", "free-format"},
        {"fifo.mp3", "failed", "source-unreadable", "not a regular file"},
        {"lib/blocked.mp3", "failed", "name-taken", "a folder is in the way"},
        {"lib/sub/song.mp3", "failed", "output-not-writable", "cannot make the folder"},
    };
    EXPECT_EQ(lines.size(), std::size(expected)) << run.standardOutput.constData();
    for (const auto &e : expected) {
        SCOPED_TRACE(e.source);
        const auto line = lines.find(path(e.source));
        ASSERT_NE(line, lines.end()) << run.standardOutput.constData();
        EXPECT_EQ(line->second.status, e.status);
        EXPECT_EQ(line->second.kind, e.kind ? QJsonValue(e.kind) : QJsonValue()) << line->second.reason.toStdString();
        if (*e.reason)
            EXPECT_TRUE(line->second.reason.contains(e.reason)) << line->second.reason.toStdString();
        else
            EXPECT_EQ(line->second.reason, "");
    }
    EXPECT_EQ(ResultProblem(path("out/good.aac"), good).toStdString(), "");
    EXPECT_EQ(EntriesOf(path("out")), (QStringList{"blocked.aac", "good.aac", "sub"}));
}

} // namespace
