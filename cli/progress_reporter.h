// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_options.h"
#include "cli/file_report.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace cli {

/**
 * Shows a run's progress: on a terminal one live line, cut to the terminal's width at each draw so
 * that it never wraps (files done of total, failures, speed in
 * audio seconds per second, time left); otherwise one line per finished file; only the failures
 * with --quiet; one JSON object per file with --json. Safe to call from every job.
 */
class ProgressReporter
{
public:
    /** `columns` tells the terminal's width at each draw (0: unknown); by default, that of `out`. */
    ProgressReporter(CliOptions::Output output, bool terminal, std::size_t files, std::uintmax_t bytes,
                     std::FILE *out = stdout, std::FILE *errors = stderr, std::function<int()> columns = {});

    /**
     * Counts a finished file and writes its line. With `settled` false the line waits for
     * fileSettled(): a pass after the run (ReplayGain) may still fail the file, and no line may
     * call converted a file that the run then counts as failed.
     */
    void fileFinished(const FileReport &report, bool settled = true);
    /** Writes the line of a file counted unsettled, with its status after the pass. */
    void fileSettled(const FileReport &report);
    /** Redraws the live line; called now and then while the jobs run. */
    void tick();
    /** Whether a report line could not be written (a closed pipe, a full disk). */
    bool outputFailed() const;
    /** Ends the live line so that what follows starts on a line of its own. */
    void finish();

private:
    std::string liveLine() const;
    void writeLine(const FileReport &report);
    void drawLiveLine();

    CliOptions::Output output_;
    bool live_;
    std::size_t files_;
    std::uintmax_t bytes_;
    std::FILE *out_;
    std::FILE *errors_;
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool finished_ = false; // the live line has ended
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::uintmax_t bytesDone_ = 0;
    double audioSeconds_ = 0;
    std::function<int()> columns_;
};

/** The JSON object for one file, on one line. */
std::string JsonLine(const FileReport &report);

/** The word for a file's status: converted, skipped, failed, stopped or not-started. */
const char *StatusWord(FileReport::Status status);

} // namespace cli
