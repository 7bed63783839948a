// SPDX-License-Identifier: GPL-3.0-or-later
// What a run says of each file, in process: the --json object for every status and every kind of
// failure, with its members and nulls as documented and names that are not UTF-8 carried as
// bytes; and the line per file of each output mode, written once with the file's final status.
#include "cli/progress_reporter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cli::FileReport;
using engine::FailureKind;
using Status = FileReport::Status;

// Every report made here has the same source and destination, so a test changes only the members
// it is about.
FileReport Report(Status status, FailureKind kind = FailureKind::None, std::string reason = {})
{
    FileReport report;
    report.source = "/music/song.mp3";
    report.destination = "/out/song.aac";
    report.status = status;
    report.kind = kind;
    report.reason = std::move(reason);
    return report;
}

// The line read back as JSON; fails the test when it is not one JSON object in valid UTF-8.
QJsonObject Parsed(const std::string &line)
{
    const QByteArray bytes = QByteArray::fromStdString(line);
    // Decoding replaces invalid sequences with U+FFFD, so the re-encoded bytes differ from the
    // line whenever it is not valid UTF-8.
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "not valid UTF-8: " << line;
    // A newline would split the record in two, since each file's JSON must stay on one line.
    EXPECT_EQ(bytes.count('\n'), 0) << line;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << ": " << line;
    EXPECT_TRUE(document.isObject()) << line;
    return document.object();
}

TEST(JsonLine, EachStatusHasEveryMemberWithKindNullOnlyWhereNothingWasMet)
{
    FileReport converted = Report(Status::Converted);
    converted.audioSeconds = 12.34567;
    // Rounded to the millisecond this gives 0.500, which is why 0.5 is expected.
    converted.wallSeconds = 0.50049;
    struct Case
    {
        const char *name;
        FileReport report;
        const char *status;
        QJsonValue kind;
        const char *reason;
        double audioSeconds;
        double wallSeconds;
    };
    const std::vector<Case> cases{
        // Seconds rounded to the millisecond.
        {"converted", converted, "converted", QJsonValue::Null, "", 12.346, 0.5},
        {"skipped for its whole result", Report(Status::Skipped), "skipped", QJsonValue::Null, "", 0, 0},
        {"skipped: its name taken",
         Report(Status::Skipped, FailureKind::NameTaken, "another result appeared under its name"), "skipped",
         "name-taken", "another result appeared under its name", 0, 0},
        {"failed", Report(Status::Failed, FailureKind::SourceDamaged, "the file is truncated"), "failed",
         "source-damaged", "the file is truncated", 0, 0},
        {"stopped", Report(Status::Stopped, FailureKind::Stopped, "interrupted"), "stopped", "stopped", "interrupted",
         0, 0},
        {"not started", Report(Status::NotStarted, FailureKind::OutputFull, "the output's file system is full"),
         "not-started", "output-full", "the output's file system is full", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject object = Parsed(cli::JsonLine(c.report));
        // The expected keys are listed in sorted order, as keys() returns them. Comparing the
        // whole list proves there are exactly these seven members and no extra ones.
        EXPECT_EQ(object.keys(),
                  QStringList({"audio_seconds", "destination", "kind", "reason", "source", "status", "wall_seconds"}));
        EXPECT_EQ(object["source"], QJsonValue("/music/song.mp3"));
        EXPECT_EQ(object["destination"], QJsonValue("/out/song.aac"));
        EXPECT_EQ(object["status"], QJsonValue(c.status));
        // Kind is null for a converted file and for a plain skip. A skip because its name was
        // taken carries "name-taken".
        EXPECT_EQ(object["kind"], c.kind);
        // Reason is an empty string, never null, when there is none.
        EXPECT_EQ(object["reason"], QJsonValue(c.reason));
        EXPECT_EQ(object["audio_seconds"], QJsonValue(c.audioSeconds));
        EXPECT_EQ(object["wall_seconds"], QJsonValue(c.wallSeconds));
    }
}

TEST(JsonLine, EveryKindOfFailureHasItsDocumentedName)
{
    const struct
    {
        FailureKind kind;
        const char *name;
    } kinds[] = {
        {FailureKind::SourceUnreadable, "source-unreadable"},
        {FailureKind::SourceDamaged, "source-damaged"},
        {FailureKind::SourceUnsupported, "source-unsupported"},
        {FailureKind::SourceChanged, "source-changed"},
        {FailureKind::OutputFull, "output-full"},
        {FailureKind::OutputNotWritable, "output-not-writable"},
        {FailureKind::OutputUnreachable, "output-unreachable"},
        {FailureKind::NameTaken, "name-taken"},
        {FailureKind::Stopped, "stopped"},
        {FailureKind::TimeLimit, "time-limit"},
        {FailureKind::OutOfMemory, "out-of-memory"},
        {FailureKind::Other, "other"},
    };
    for (const auto &k : kinds)
        EXPECT_EQ(Parsed(cli::JsonLine(Report(Status::Failed, k.kind, "why")))["kind"], QJsonValue(k.name)) << k.name;
}

TEST(JsonLine, NamesAndReasonsReadBackExactlyAndPathsThatAreNotUtf8CarryTheirBytes)
{
    struct Case
    {
        const char *name;
        std::string source;
        std::string reason;
        QString sourceText;
        QString reasonText;
        // Reading a missing member of a const QJsonObject gives an undefined QJsonValue, which is
        // how absence is checked here.
        QJsonValue sourceBytes; // undefined: no such member
    };
    const std::vector<Case> cases{
        {"UTF-8", "/music/caf\xc3\xa9.mp3", "", QStringLiteral(u"/music/caf\u00e9.mp3"), "", QJsonValue::Undefined},
        {"quotes, a backslash and control characters", "/music/say \"hi\" \\ \t\n\x1b.mp3", "line\nbreak",
         QStringLiteral(u"/music/say \"hi\" \\ \t\n\u001b.mp3"), QStringLiteral("line\nbreak"), QJsonValue::Undefined},
        // "/music/caf\xe9.mp3" in base64.
        {"Latin-1", "/music/caf\xe9.mp3", "", QStringLiteral(u"/music/caf\ufffd.mp3"), "",
         QJsonValue("L211c2ljL2NhZukubXAz")},
        {"a reason that is not UTF-8", "/music/a.mp3", "bad \xff name", "/music/a.mp3",
         QStringLiteral(u"bad \ufffd name"), QJsonValue::Undefined},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileReport report = Report(Status::Failed, FailureKind::Other, c.reason);
        report.source = c.source;
        const QJsonObject object = Parsed(cli::JsonLine(report));
        EXPECT_EQ(object["source"].toString(), c.sourceText);
        EXPECT_EQ(object["reason"].toString(), c.reasonText);
        EXPECT_EQ(object["source_bytes"], c.sourceBytes);
        // Every destination here is valid UTF-8, so no bytes member is ever written for it.
        EXPECT_FALSE(object.contains("destination_bytes"));
    }
}

// What a reporter wrote to its two streams.
struct Written
{
    std::string out;
    std::string errors;
};

std::string ReadBack(std::FILE *file)
{
    // The flush has to come before the rewind, or bytes still buffered would be missed.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    // Closing also deletes the tmpfile, so each stream can be read back only once.
    std::fclose(file);
    return text;
}

// A file whose line waits for the pass after the run: how the run left it, and how the pass did.
struct Unsettled
{
    // The report passed to fileFinished with false, whose line is held back.
    FileReport finished;
    // The final report passed later to fileSettled. Only this one may be written for the file.
    FileReport settled;
};

// Reports `reports`, then `unsettled` (settled after them all), to a reporter writing into files,
// not a terminal.
Written Reported(cli::CliOptions::Output output, const std::vector<FileReport> &reports,
                 const std::vector<Unsettled> &unsettled)
{
    std::FILE *out = std::tmpfile();
    std::FILE *errors = std::tmpfile();
    EXPECT_TRUE(out && errors);
    {
        cli::ProgressReporter reporter(output, false, reports.size() + unsettled.size(), 0, out, errors,
                                       [] { return 0; });
        for (const FileReport &report : reports)
            reporter.fileFinished(report);
        // Passing false holds each file's line back, so nothing is written until its status is
        // settled.
        for (const Unsettled &file : unsettled)
            reporter.fileFinished(file.finished, false);
        // All deferred files are settled only after every other report, so their lines come last.
        for (const Unsettled &file : unsettled)
            reporter.fileSettled(file.settled);
        reporter.finish();
    }
    return {ReadBack(out), ReadBack(errors)};
}

TEST(ProgressReporter, WritesEachFilesLineOnceInItsOutputMode)
{
    using Output = cli::CliOptions::Output;
    FileReport converted = Report(Status::Converted);
    converted.audioSeconds = 2.04;
    converted.wallSeconds = 0.126;
    FileReport warned = converted;
    warned.warning = "its ID3v2 tag could not be read";
    const FileReport failed = Report(Status::Failed, FailureKind::SourceDamaged, "the file is truncated");
    FileReport failedAfter = converted;
    failedAfter.status = Status::Failed;
    failedAfter.kind = FailureKind::OutputNotWritable;
    failedAfter.reason = "ReplayGain could not be written";
    // Audio time is written to one decimal and wall time to two, so 2.04 shows as 2.0 and 0.126 as
    // 0.13.
    const std::string convertedLine = "converted: /music/song.mp3 -> /out/song.aac (2.0 s of audio in 0.13 s)\n";
    struct Case
    {
        const char *name;
        Output output;
        std::vector<FileReport> reports;
        std::vector<Unsettled> unsettled;
        Written written;
    };
    // In Progress mode, failures and skips go to standard output like conversions, and warnings
    // alone go to the error stream. In Quiet mode only failures are written, to the error stream.
    const std::vector<Case> cases{
        {"lines",
         Output::Progress,
         {converted, Report(Status::Skipped), failed,
          Report(Status::Skipped, FailureKind::NameTaken, "another result appeared under its name"),
          Report(Status::NotStarted, FailureKind::OutputFull, "the output's file system is full")},
         {},
         {convertedLine + "skipped: /music/song.mp3 (/out/song.aac exists)\n"
              + "failed: /music/song.mp3: the file is truncated\n"
              + "skipped: /music/song.mp3: another result appeared under its name\n"
              + "not-started: /music/song.mp3: the output's file system is full\n",
          ""}},
        {"a warning",
         Output::Progress,
         {warned},
         {},
         {convertedLine, "warning: /music/song.mp3: " + warned.warning + "\n"}},
        {"quiet: failures alone",
         Output::Quiet,
         {converted, failed},
         {},
         {"", "failed: /music/song.mp3: the file is truncated\n"}},
        {"json",
         Output::Json,
         {converted, failed},
         {},
         {cli::JsonLine(converted) + "\n" + cli::JsonLine(failed) + "\n", ""}},
        // The pass after the run failed it: no line ever calls it converted.
        {"settled after the run",
         Output::Progress,
         {failed},
         {{converted, failedAfter}},
         {"failed: /music/song.mp3: the file is truncated\nfailed: /music/song.mp3: ReplayGain could not be written\n",
          ""}},
        {"json, settled after the run",
         Output::Json,
         {},
         {{converted, failedAfter}},
         {cli::JsonLine(failedAfter) + "\n", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = Reported(c.output, c.reports, c.unsettled);
        // Both streams are compared whole, so a line written twice or in the wrong stream fails
        // the case.
        EXPECT_EQ(written.out, c.written.out);
        EXPECT_EQ(written.errors, c.written.errors);
    }
}

} // namespace
