// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/destination_plan.h"
#include "cli/file_report.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

/** The exit statuses of the command line. */
namespace ExitStatus {
inline constexpr int Success = 0;
inline constexpr int SomeFailed = 1;
inline constexpr int Usage = 2; // wrong arguments, no input files, an unusable output folder, or clashing results
inline constexpr int Interrupted = 130;
} // namespace ExitStatus

/**
 * Prints the counts of converted, skipped, failed (and stopped) files, each failure with its
 * reason, each file skipped for a reason other than its whole result, and what the walk could not read.
 */
void PrintSummary(const std::vector<FileReport> &reports, const std::vector<std::string> &unreadable, bool interrupted,
                  std::FILE *out);

/** How the results of a run are placed, for the advice after a clash. */
struct Placement
{
    bool outputFolder = false;
    bool keepTree = false;
    bool playlists = false; // the clashes are the copies of playlists
};

/** Prints each clash: both sources and the result they would share, then advice that fits `placement`. */
void PrintClashes(const std::vector<Clash> &clashes, Placement placement, std::FILE *out);

/**
 * 130 after an interrupt, else 1 when a file was not converted or skipped (failed, not started, or
 * left stopped), a folder could not be read or the report could not be written, else 0.
 */
int RunExitStatus(const std::vector<FileReport> &reports, bool interrupted, bool incomplete);

} // namespace cli
