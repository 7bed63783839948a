// SPDX-License-Identifier: GPL-3.0-or-later
// Where results go and what stands there already: clashes refused before anything is converted,
// whole results skipped and anything else under their name converted again, and --keep-tree.
#include "cli_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Two sources named song.mp3 would land on the same name in "out". The run is refused with exit 2,
// both sources are named, and "out" is never created.
TEST_F(TallowmereCli, AClashIsReportedBeforeAnythingIsConverted)
{
    const QString first = mp3("a/song.mp3");
    const QString second = mp3("b/song.mp3");
    const ProcessResult run = cli({"-o", "out", "a", "b"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.standardError.contains(first.toUtf8()) && run.standardError.contains(second.toUtf8()))
        << run.standardError.constData();
    EXPECT_FALSE(QFileInfo::exists(path("out")));

    // A result that would be another source: x.mp3 and x.aac both taken from one folder.
    QFile::copy(second, path("a/song.aac"));
    // With both extensions chosen, song.aac is a source and also the result name of song.mp3,
    // which is refused as a clash.
    const ProcessResult own = cli({"--ext", "mp3", "--ext", "aac", "a"});
    EXPECT_EQ(own.exitCode, 2);
    EXPECT_TRUE(own.standardError.contains("song.aac")) << own.standardError.constData();
    // The refused run left song.aac as it was, still a copy of b's mp3.
    EXPECT_EQ(ReadBytes(path("a/song.aac")), ReadBytes(second));
}

// The output path is a regular file, or a path below one. Either way the run ends with exit 2 and
// the system's reason, before any file is touched.
TEST_F(TallowmereCli, AnOutputFolderThatCannotBeMadeEndsTheRunBeforeAnythingIsConverted)
{
    const QString source = mp3("song.mp3");
    ASSERT_TRUE(WriteBytes(path("a file"), "not a folder"));
    const struct
    {
        const char *output;
        const char *said;
    } cases[] = {
        {"a file", "cannot open the output folder 'a file': Not a directory"},
        {"a file/below", "cannot open the output folder 'a file/below': Not a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        const ProcessResult run = cli({"--json", "-o", c.output, source});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.standardError.contains(c.said)) << run.standardError.constData();
        // Even with --json nothing reaches stdout, because no file was started.
        EXPECT_EQ(run.standardOutput, QByteArray());
    }
    // The file that was in the way is left byte for byte as it was.
    EXPECT_EQ(ReadBytes(path("a file")), QByteArray("not a folder"));
}

TEST_F(TallowmereCli, WholeResultsAreSkippedAndAnythingElseUnderTheirNameIsConvertedAgain)
{
    const QString source = mp3("song.mp3");
    const QString result = path("song.aac");
    // The first run creates the whole result whose bytes the later runs are checked against.
    ASSERT_EQ(cli({source}).exitCode, 0);
    const QByteArray whole = ReadBytes(result);
    const ProcessResult skipped = cli({source});
    EXPECT_EQ(skipped.exitCode, 0);
    // A whole result is a plain skip: the summary names no file for it.
    EXPECT_TRUE(skipped.standardOutput.endsWith("0 converted, 1 skipped, 0 failed\n"))
        << skipped.standardOutput.constData();
    // A skipped file keeps its result's bytes.
    EXPECT_EQ(ReadBytes(result), whole);

    // No result of ours: each is converted again, and the whole result takes its place.
    const struct
    {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"empty file", [&] { WriteBytes(result, {}); }},
        {"text", [&] { WriteBytes(result, "an earlier result"); }},
        {"AAC cut short", [&] { WriteBytes(result, whole.left(whole.size() / 3)); }},
        {"another, longer source's result", [&] { WriteBytes(result, whole + whole + whole); }},
        {"link to nothing", [&] { QFile::link(path("nowhere.aac"), result); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file at the result's name; QFile::link does not replace an
        // existing file.
        QFile::remove(result);
        c.make();
        const ProcessResult redone = cli({source});
        EXPECT_EQ(redone.exitCode, 0) << redone.standardOutput.constData();
        EXPECT_TRUE(redone.standardOutput.contains("1 converted")) << redone.standardOutput.constData();
        EXPECT_EQ(ReadBytes(result), whole);
        // The link itself is replaced by a real file. The link's target is not written through.
        EXPECT_FALSE(QFileInfo(result).isSymLink());
    }

    // A folder in the way fails the file; nothing in it is touched.
    QFile::remove(result);
    // The folder is made with something inside, so it is not empty.
    ASSERT_TRUE(QDir().mkpath(result + "/inside"));
    const ProcessResult blocked = cli({source});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.standardOutput.contains("a folder is in the way")) << blocked.standardOutput.constData();
    EXPECT_TRUE(QFileInfo(result + "/inside").isDir());
    QDir(result).removeRecursively();

    ASSERT_TRUE(WriteBytes(result, "an earlier result"));
    const ProcessResult replaced = cli({"--overwrite", source});
    EXPECT_EQ(replaced.exitCode, 0);
    // An empty ResultProblem text is what these tests take as a sound result of that source.
    // --overwrite replaced the text file even though it was not a whole result.
    EXPECT_EQ(ResultProblem(result, source).toStdString(), "");
}

// With --keep-tree, each result keeps its path relative to the folder it was found through, and a
// file given directly lands at the top of "out". Hidden files and anything in hidden folders are
// not converted; a name starting with '~' is.
TEST_F(TallowmereCli, KeepTreeKeepsEachResultsPathBelowItsFolder)
{
    mp3("lib/top.mp3");
    mp3("lib/Artist/Album/one.mp3");
    mp3("lib/Artist/two.mp3");
    mp3("lib/Artist/~tilde.mp3");
    mp3("lib/Artist/.hidden.mp3");
    mp3("lib/.hidden/inside.mp3");
    mp3("single.mp3");
    const ProcessResult run = cli({"--keep-tree", "-o", "out", "lib", "single.mp3"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(FilesBelow(path("out")),
              QStringList({"Artist/Album/one.aac", "Artist/two.aac", "Artist/~tilde.aac", "single.aac", "top.aac"}));
}

} // namespace
