// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_options.h"
#include "cli/conversion_job.h"
#include "cli/destination_plan.h"
#include "cli/file_report.h"
#include "cli/full_file_systems.h"
#include "cli/progress_reporter.h"
#include "engine/results/result_publishing.h"
#include "platform/held_folder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace cli {

/**
 * The conversion of a run's planned files on its jobs, each file's line reported as it ends.
 * After run() the reports stay locked against jobs given up on, whose threads may still return.
 */
class ConversionPass
{
public:
    /** `stop` is the run's flag: raised by a signal, and by the pass when its report or output is lost. */
    ConversionPass(const std::vector<PlannedFile> &files, const CliOptions &options, const platform::HeldFolder *output,
                   std::int64_t startedNs, ProgressReporter &progress, std::atomic<bool> &stop);

    /** Converts every file (until a stop); the files a vanished output kept from converting fail with it. */
    void run();
    /** Writes the lines held back until after the post-pass: of stopped files, and of those it may still fail. */
    void settle();

    std::vector<FileReport> &reports() { return reports_; }
    bool reportLost() const { return reportLost_; } // the lines or the summary could not be written
    bool outputLost() const { return outputLost_.load(); } // the output folder vanished or stopped answering
    bool outputFull() const { return fullFileSystems_.any(); } // an output file system was found full
    std::size_t givenUp() const { return givenUp_; } // jobs given up on, still inside a call

private:
    void nameFile(std::size_t i);
    void finished(std::size_t i, const FileReport &report);
    void failOutputLostFiles();

    const std::vector<PlannedFile> &files_;
    const CliOptions &options_;
    const platform::HeldFolder *output_;
    std::int64_t startedNs_;
    ProgressReporter &progress_;
    std::atomic<bool> &stop_;
    // What the jobs share; members, as a job given up on may still use them after run() returns.
    engine::PublishedResults published_;
    FullFileSystems fullFileSystems_;
    JobSettings settings_;
    std::mutex mutex_;
    std::unique_lock<std::mutex> settledLock_;
    std::vector<FileReport> reports_;
    std::vector<std::size_t> unsettled_;
    std::atomic<bool> outputLost_{false};
    bool reportLost_ = false;
    std::size_t givenUp_ = 0;
};

} // namespace cli
