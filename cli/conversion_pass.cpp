// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/conversion_pass.h"

#include "cli/job_pool.h"
#include "engine/audio/processor_share.h"
#include "platform/processor_count.h"
#include "platform/staged_file.h"

#include <chrono>
#include <cstdio>
#include <set>

namespace cli {

namespace {

constexpr auto LiveLineInterval = std::chrono::milliseconds(250);

// Removes the hidden temporary files that killed runs left in the folders this run writes to.
void RemoveStaleTemporaryFiles(const std::vector<PlannedFile> &files, const platform::HeldFolder *output, bool quiet)
{
    std::set<std::filesystem::path> folders;
    for (const PlannedFile &file : files)
        folders.insert(output ? output->reach(file.destination.parent_path()) : file.destination.parent_path());
    std::size_t removed = 0;
    for (const std::filesystem::path &folder : folders)
        removed += platform::RemoveStaleStagedFiles(folder, {".aac", ".m4a", ".m3u", ".m3u8"}).size();
    if (removed > 0 && !quiet)
        std::fprintf(stderr, "tallowmere-cli: removed %zu temporary file(s) that an earlier, ended run left\n",
                     removed);
}

} // namespace

ConversionPass::ConversionPass(const std::vector<PlannedFile> &files, const CliOptions &options,
                               const platform::HeldFolder *output, std::int64_t startedNs, ProgressReporter &progress,
                               std::atomic<bool> &stop)
    : files_(files)
    , options_(options)
    , output_(output)
    , startedNs_(startedNs)
    , progress_(progress)
    , stop_(stop)
    , reports_(files.size())
{
    // A report names its files only where the summary or a pass after the run needs them: a
    // rerun over a large library holds little more than a status per file.
    for (FileReport &report : reports_) {
        report.status = FileReport::Status::Stopped;
        report.kind = engine::FailureKind::Stopped;
        report.reason = InterruptedReason;
    }
}

void ConversionPass::nameFile(std::size_t i)
{
    reports_[i].source = files_[i].source.path;
    reports_[i].destination = files_[i].destination;
}

void ConversionPass::finished(std::size_t i, const FileReport &report)
{
    const std::lock_guard lock(mutex_);
    if (report.status == FileReport::Status::Skipped && report.reason.empty() && !options_.replayGain) {
        reports_[i].status = report.status;
        reports_[i].kind = report.kind;
        reports_[i].reason.clear();
    } else {
        reports_[i] = report;
    }
    const bool settled = report.status != FileReport::Status::Stopped
        && (!options_.replayGain || report.status != FileReport::Status::Converted);
    if (!settled)
        unsettled_.push_back(i);
    progress_.fileFinished(report, settled);
}

void ConversionPass::run()
{
    RemoveStaleTemporaryFiles(files_, output_, options_.output == CliOptions::Output::Quiet);
    JobSettings &settings = settings_;
    settings.bitRate = options_.bitRate;
    settings.format = options_.format;
    settings.tags = options_.format == engine::OutputFormat::Mp4 ? options_.tags : options_.id3;
    settings.overwrite = options_.overwrite;
    settings.update = options_.update;
    settings.published = &published_;
    settings.startedNs = startedNs_;
    settings.measureLoudness = options_.replayGain;
    settings.output = output_;
    settings.outputLost = &outputLost_;
    settings.fullFileSystems = &fullFileSystems_;
    if (options_.timeLimitSeconds >= 0)
        settings.timeLimit.fixed = std::chrono::seconds(options_.timeLimitSeconds);
    const int jobs = options_.jobs > 0 ? options_.jobs : platform::UsableProcessorCount();
    settings.processors = std::make_shared<engine::ProcessorShare>(jobs);
    givenUp_ = RunJobs(
        jobs, files_.size(), stop_,
        [&](std::size_t i, JobLease &lease) {
            const FileReport report = RunConversionJob(files_[i], settings, stop_, [&, i](const std::string &reason) {
                // Stuck inside a call that no stop reaches: the run goes on without it.
                lease.giveUp([&] {
                    const std::lock_guard lock(mutex_);
                    nameFile(i);
                    reports_[i].status = FileReport::Status::Failed;
                    reports_[i].kind = engine::FailureKind::TimeLimit;
                    reports_[i].reason = reason;
                    progress_.fileFinished(reports_[i]);
                });
            });
            if (lease.finish())
                finished(i, report);
        },
        [&] {
            progress_.tick();
            // A closed pipe or terminal, or a full disk under the report: stop as for SIGTERM.
            if (progress_.outputFailed()) {
                reportLost_ = true;
                stop_ = true;
            }
            // The output's mount vanished or stalled: no file started now could be written.
            if (outputLost_.load())
                stop_ = true;
        },
        LiveLineInterval);
    progress_.finish();
    reportLost_ = reportLost_ || progress_.outputFailed();
    // Held to the end: a job given up on may still call back from its thread.
    settledLock_ = std::unique_lock(mutex_);
    if (outputLost_.load())
        failOutputLostFiles();
}

void ConversionPass::failOutputLostFiles()
{
    for (std::size_t i = 0; i < reports_.size(); ++i) {
        if (reports_[i].status == FileReport::Status::Stopped) {
            // One that never started has no line yet: it gets one as a failure.
            if (reports_[i].source.empty()) {
                nameFile(i);
                unsettled_.push_back(i);
            }
            reports_[i].status = FileReport::Status::Failed;
            reports_[i].kind = engine::FailureKind::OutputUnreachable;
            reports_[i].reason = OutputUnreachableReason;
        }
    }
}

void ConversionPass::settle()
{
    for (const std::size_t i : unsettled_)
        progress_.fileSettled(reports_[i]);
}

} // namespace cli
