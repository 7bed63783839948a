// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/destination_plan.h"
#include "cli/file_report.h"

#include <cstdio>
#include <vector>

namespace cli {

/** The exit statuses of the command line. */
namespace ExitStatus {
inline constexpr int Success = 0;
inline constexpr int SomeFailed = 1;
inline constexpr int Usage = 2; // wrong arguments, no input files, or clashing results
inline constexpr int Interrupted = 130;
} // namespace ExitStatus

/** Prints the counts of converted, skipped, failed (and stopped) files and each failure with its reason. */
void PrintSummary(const std::vector<FileReport> &reports, bool interrupted, std::FILE *out);

/** Prints each clash: both sources and the result they would share. */
void PrintClashes(const std::vector<Clash> &clashes, std::FILE *out);

/** 130 after an interrupt, else 1 when a file failed, else 0. */
int RunExitStatus(const std::vector<FileReport> &reports, bool interrupted);

} // namespace cli
