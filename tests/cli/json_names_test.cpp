// SPDX-License-Identifier: GPL-3.0-or-later
// The paths that --json and --list --json report: every line valid JSON in valid UTF-8, and a path
// that is not UTF-8 recoverable byte for byte from its _bytes member.
#include "support/media_helpers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

const QString Cli = QStringLiteral(CLI_PATH);

// Source names as bytes, each with the text its "source" member must read.
const struct
{
    std::string bytes;
    QString text;
} Names[] = {
    {"caf\xE9.mp3", QStringLiteral(u"caf\uFFFD.mp3")}, // Latin-1: not UTF-8
    {"caf\xC3\xA9.mp3", QStringLiteral(u"caf\u00E9.mp3")},
    {"say \"hi\" \\ \t\x01\x1f\x7f.mp3", QStringLiteral(u"say \"hi\" \\ \t\u0001\u001f\u007f.mp3")},
};

class JsonNames : public ::testing::Test
{
protected:
    QTemporaryDir folder_;
    fs::path root_;

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        root_ = QFile::encodeName(folder_.path()).toStdString();
        for (const auto &name : Names) {
            const QString plain = folder_.filePath(QStringLiteral("plain.mp3"));
            ASSERT_TRUE(MakeMp3(plain, {44100, 1, 1.0}));
            fs::create_directories(root_ / "lib");
            fs::rename(QFile::encodeName(plain).toStdString(), root_ / "lib" / name.bytes);
        }
    }

    // Qt cannot name what is not UTF-8, so the temporary folder could not remove it.
    void TearDown() override { fs::remove_all(root_); }

    ProcessResult cli(const QStringList &arguments) const { return RunProcess(Cli, arguments, 120000, folder_.path()); }

    // What a shell reading the report gets from `member` of its lines: jq's raw text through base64 -d.
    QByteArray decodedInShell(const QByteArray &report, const QString &member) const
    {
        const QString file = folder_.filePath(QStringLiteral("report.jsonl"));
        EXPECT_TRUE(WriteBytes(file, report));
        const ProcessResult run = RunProcess(
            QStringLiteral("bash"),
            {"-c", QStringLiteral("set -o pipefail; jq -j '.%1 // empty' \"$0\" | base64 -d").arg(member), file});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        return run.standardOutput;
    }

    // Checks each line of `report` and returns them by the source's text.
    std::map<QString, QJsonObject> linesOf(const QByteArray &report) const
    {
        EXPECT_EQ(QString::fromUtf8(report).toUtf8(), report) << "the report is not valid UTF-8";
        const QString file = folder_.filePath(QStringLiteral("report.jsonl"));
        EXPECT_TRUE(WriteBytes(file, report));
        const ProcessResult jq = RunProcess(QStringLiteral("jq"), {"-c", ".", file});
        EXPECT_EQ(jq.exitCode, 0) << "jq cannot parse it: " << jq.standardError.constData();
        EXPECT_EQ(jq.standardOutput.count(char(0x0a)), static_cast<qsizetype>(std::size(Names)))
            << jq.standardOutput.constData();

        std::map<QString, QJsonObject> lines;
        for (const QByteArray &line : report.trimmed().split('\n')) {
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
            lines[object.value("source").toString()] = object;
        }
        return lines;
    }

    // The report names every source, and the one that is not UTF-8 by its exact bytes.
    void expectNamed(const QByteArray &report, bool resultsExist) const
    {
        const std::map<QString, QJsonObject> lines = linesOf(report);
        const QString lib = folder_.filePath(QStringLiteral("lib/"));
        for (const auto &name : Names) {
            SCOPED_TRACE(name.bytes);
            const auto line = lines.find(lib + name.text);
            ASSERT_NE(line, lines.end()) << report.constData();
            const QJsonObject &object = line->second;
            const bool utf8 = name.text.toUtf8() == QByteArray::fromStdString(name.bytes);
            EXPECT_EQ(object.contains("source_bytes"), !utf8);
            EXPECT_EQ(object.contains("destination_bytes"), !utf8);
            if (utf8)
                continue;
            const QByteArray source = QByteArray::fromBase64(object.value("source_bytes").toString().toLatin1());
            EXPECT_EQ(source.toStdString(), (root_ / "lib" / name.bytes).native());
            EXPECT_TRUE(fs::is_regular_file(source.toStdString()));
            const QByteArray destination
                = QByteArray::fromBase64(object.value("destination_bytes").toString().toLatin1());
            fs::path result = root_ / "out" / name.bytes;
            EXPECT_EQ(destination.toStdString(), result.replace_extension(".aac").native());
            EXPECT_EQ(fs::is_regular_file(destination.toStdString()), resultsExist);
            EXPECT_EQ(decodedInShell(report, QStringLiteral("source_bytes")), source);
        }
    }
};

TEST_F(JsonNames, ListAndRunNameEachFileExactlyInValidJson)
{
    const ProcessResult list = cli({"--list", "--json", "-o", "out", "lib"});
    ASSERT_EQ(list.exitCode, 0) << list.standardError.constData();
    expectNamed(list.standardOutput, false);

    const ProcessResult run = cli({"--json", "-j", "1", "-o", "out", "lib"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    expectNamed(run.standardOutput, true);
}

} // namespace
