// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a run, in process: the exit status from how each file ended and what kept the run
// from being whole, and the summary that counts the same files.
#include "cli/run_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cli::FileReport;
using Status = FileReport::Status;

std::vector<FileReport> Ended(const std::vector<Status> &statuses)
{
    std::vector<FileReport> reports;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        FileReport report;
        report.source = "/music/" + std::to_string(i + 1) + ".mp3";
        report.status = statuses[i];
        reports.push_back(report);
    }
    return reports;
}

// 0: every file converted or skipped; 1: a file failed, was not started or was left unconverted,
// a folder could not be read or the report could not be written; 130: interrupted, whatever else.
TEST(RunExitStatus, FollowsHowEachFileEndedAndWhatKeptTheRunFromBeingWhole)
{
    struct Case
    {
        const char *name;
        std::vector<Status> files;
        bool interrupted;
        bool incomplete; // a folder not read, the report not written, the output lost
        int status;
    };
    const std::vector<Case> cases{
        {"no files", {}, false, false, 0},
        {"converted and skipped", {Status::Converted, Status::Skipped, Status::Converted}, false, false, 0},
        {"one failed", {Status::Converted, Status::Failed, Status::Skipped}, false, false, 1},
        {"not started on a full disk", {Status::Converted, Status::NotStarted}, false, false, 1},
        {"all converted, a folder not read", {Status::Converted}, false, true, 1},
        {"no files, a folder not read", {}, false, true, 1},
        {"a file left unconverted without an interrupt", {Status::Converted, Status::Stopped}, false, false, 1},
        {"interrupted", {Status::Converted, Status::Stopped}, true, false, 130},
        {"interrupted after a failure", {Status::Failed, Status::Stopped}, true, false, 130},
        {"interrupted and incomplete", {Status::Stopped}, true, true, 130},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::RunExitStatus(Ended(c.files), c.interrupted, c.incomplete), c.status);
    }
}

std::string Summary(const std::vector<FileReport> &reports, const std::vector<std::string> &unreadable,
                    bool interrupted)
{
    std::FILE *out = std::tmpfile();
    EXPECT_TRUE(out);
    cli::PrintSummary(reports, unreadable, interrupted, out);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
        text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(PrintSummary, CountsEachStatusAndNamesWhatNeedsALook)
{
    std::vector<FileReport> mixed = Ended({Status::Converted, Status::Failed, Status::Skipped, Status::Skipped});
    mixed[1].reason = "the file is truncated";
    mixed[3].reason = "another result appeared under its name";
    std::vector<FileReport> controlled = Ended({Status::Failed});
    controlled[0].source = "/music/a\nb.mp3";
    controlled[0].reason = "cannot read\x1b[2J";
    struct Case
    {
        const char *name;
        std::vector<FileReport> reports;
        std::vector<std::string> unreadable;
        bool interrupted;
        std::string summary;
    };
    const std::vector<Case> cases{
        {"clean", Ended({Status::Converted, Status::Skipped}), {}, false, "1 converted, 1 skipped, 0 failed\n"},
        // A whole result's skip is plain; a skip for another reason is named with it.
        {"failures, skips for a reason and folders not read",
         mixed,
         {"'/music/locked': Permission denied"},
         false,
         "1 converted, 2 skipped, 1 failed\n"
         "Failed:\n"
         "  /music/2.mp3: the file is truncated\n"
         "Skipped, with no result of their own:\n"
         "  /music/4.mp3: another result appeared under its name\n"
         "Not read, so any files in them were not converted:\n"
         "  '/music/locked': Permission denied\n"},
        {"interrupted",
         Ended({Status::Converted, Status::Stopped, Status::Stopped}),
         {},
         true,
         "1 converted, 0 skipped, 0 failed, 2 not converted: interrupted\n"},
        {"not started on a full disk",
         Ended({Status::Converted, Status::NotStarted, Status::NotStarted}),
         {},
         false,
         "1 converted, 0 skipped, 0 failed, 2 not started: the output's file system is full\n"},
        {"control characters escaped",
         controlled,
         {},
         false,
         "0 converted, 0 skipped, 1 failed\nFailed:\n  /music/a\\nb.mp3: cannot read\\x1b[2J\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Summary(c.reports, c.unreadable, c.interrupted), c.summary);
    }
}

} // namespace
