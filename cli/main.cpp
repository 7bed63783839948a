// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli: converts many audio files into AAC on every processor, without a window.
#include "cli/cli_options.h"
#include "cli/conversion_job.h"
#include "cli/destination_plan.h"
#include "cli/input_collection.h"
#include "cli/job_deadline.h"
#include "cli/job_pool.h"
#include "cli/planned_action.h"
#include "cli/portable_file_system.h"
#include "cli/playlist_mirror.h"
#include "cli/printable_text.h"
#include "cli/progress_reporter.h"
#include "cli/replaygain_pass.h"
#include "cli/run_summary.h"
#include "engine/audio/processor_share.h"
#include "engine/results/result_publishing.h"
#include "platform/absolute_path.h"
#include "platform/held_folder.h"
#include "platform/name_refusing_file_system.h"
#include "platform/processor_count.h"
#include "platform/staged_file.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <mutex>
#include <set>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr auto LiveLineInterval = std::chrono::milliseconds(250);

std::atomic<bool> stopRequested{false};

// Removes the hidden temporary files that killed runs left in the folders this run writes to.
void RemoveStaleTemporaryFiles(const std::vector<cli::PlannedFile> &files, const platform::HeldFolder *output,
                               bool quiet)
{
    std::set<std::filesystem::path> folders;
    for (const cli::PlannedFile &file : files)
        folders.insert(output ? output->reach(file.destination.parent_path()) : file.destination.parent_path());
    std::size_t removed = 0;
    for (const std::filesystem::path &folder : folders)
        removed += platform::RemoveStaleStagedFiles(folder, {".aac", ".m4a", ".m3u", ".m3u8"}).size();
    if (removed > 0 && !quiet)
        std::fprintf(stderr, "tallowmere-cli: removed %zu temporary file(s) that an earlier, ended run left\n",
                     removed);
}

} // namespace

int main(int argc, char **argv)
{
    using cli::CliOptions;
    // Before the walk: what another run names under a result's name from now on is not this one's.
    const std::int64_t startedNs
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    const CliOptions options = cli::ParseCliOptions(argc, argv);
    switch (options.action) {
    case CliOptions::Action::ShowHelp: std::fputs(cli::CliUsageText().c_str(), stdout); return cli::ExitStatus::Success;
    case CliOptions::Action::ShowVersion:
        std::printf("tallowmere-cli %s\n", TALLOWMERE_VERSION);
        return cli::ExitStatus::Success;
    case CliOptions::Action::Invalid:
        std::fprintf(stderr, "tallowmere-cli: %s (try 'tallowmere-cli --help')\n",
                     cli::PrintableText(options.error).c_str());
        return cli::ExitStatus::Usage;
    case CliOptions::Action::Convert: break;
    }

    // Every failure is reported as the file's reason.
    av_log_set_level(AV_LOG_QUIET);
    platform::InstallStopSignals(stopRequested, cli::ExitStatus::Interrupted);

    cli::CollectedInputs inputs = cli::CollectInputs(options.paths, options.extensions, options.outputFolder);
    if (!inputs.missing.empty()) {
        for (const std::string &path : inputs.missing)
            std::fprintf(stderr, "tallowmere-cli: '%s' does not exist\n", cli::PrintableText(path).c_str());
        return cli::ExitStatus::Usage;
    }
    for (const std::string &what : inputs.unreadable)
        std::fprintf(stderr, "tallowmere-cli: cannot read %s\n", cli::PrintableText(what).c_str());
    for (const std::string &same : inputs.sameFiles)
        std::fprintf(stderr, "tallowmere-cli: %s: converted once\n", cli::PrintableText(same).c_str());
    std::vector<cli::SourceFile> &sources = inputs.files;
    if (sources.empty()) {
        std::fprintf(stderr, "tallowmere-cli: no input files\n");
        return inputs.unreadable.empty() ? cli::ExitStatus::Usage : cli::ExitStatus::SomeFailed;
    }
    const bool sharded = options.shardCount > 1;
    const bool m4a = options.format == engine::OutputFormat::Mp4;
    // Every shard sees the same order, whatever order the paths were given in.
    if (sharded)
        std::sort(sources.begin(), sources.end(),
                  [](const cli::SourceFile &a, const cli::SourceFile &b) { return a.path.native() < b.path.native(); });
    if (!options.baseFolder.empty()) {
        if (const auto outside = cli::FirstSourceOutside(sources, options.baseFolder)) {
            std::fprintf(stderr, "tallowmere-cli: '%s' does not lie below the --base folder '%s'\n",
                         cli::PrintableText(outside->native()).c_str(), cli::PrintableText(options.baseFolder).c_str());
            return cli::ExitStatus::Usage;
        }
    }
    cli::PlacementRules placement{options.outputFolder,  options.keepTree,      options.baseFolder,
                                  m4a ? ".m4a" : ".aac", options.portableNames, options.renameClashes};
    if (!options.outputFolder.empty()) {
        const std::string fileSystem = platform::NameRefusingFileSystemOf(options.outputFolder);
        placement.nameBytes = cli::PortableNameBytes(fileSystem);
        if (!placement.portableNames && !fileSystem.empty()) {
            placement.portableNames = true;
            if (options.output != CliOptions::Output::Quiet)
                std::fprintf(stderr, "tallowmere-cli: the output folder is on %s: result names are made portable\n",
                             fileSystem.c_str());
        }
    }
    // Clashes are checked (or numbered) over all the inputs, so that every shard plans the same names.
    cli::DestinationPlan plan = cli::PlanDestinations(std::move(sources), placement);
    if (!plan.clashes.empty()) {
        cli::PrintClashes(plan.clashes, {!options.outputFolder.empty(), options.keepTree}, stderr);
        return cli::ExitStatus::Usage;
    }
    // Playlists name results of every shard, so they are planned over all the inputs.
    cli::PlaylistPlan playlists;
    cli::PlaylistTargets playlistTargets{{}, placement, options.extensions};
    if (options.playlists && !options.outputFolder.empty() && !inputs.playlists.empty()) {
        playlists = cli::PlanPlaylists(inputs.playlists, plan.files, placement);
        if (!playlists.clashes.empty()) {
            cli::PrintClashes(playlists.clashes, {true, options.keepTree, true}, stderr);
            return cli::ExitStatus::Usage;
        }
        for (const cli::PlannedFile &file : plan.files)
            playlistTargets.results.emplace(file.source.path, platform::AbsoluteNormalPath(file.destination));
    }
    if (sharded) {
        plan.files = cli::ShardOf(std::move(plan.files), options.shardIndex, options.shardCount);
    }
    if (options.list) {
        const cli::ActionRules actionRules{options.overwrite, options.update, options.tags && m4a, options.replayGain};
        for (const cli::PlannedFile &file : plan.files)
            std::printf("%s\n", cli::ListLine(file, actionRules, options.output == CliOptions::Output::Json).c_str());
        // A list cut short (a full disk, a closed pipe) must not pass for the whole plan.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "tallowmere-cli: the list could not be written completely\n");
            return cli::ExitStatus::SomeFailed;
        }
        // Files in a folder that could not be read are missing from the list, as from a run.
        return inputs.unreadable.empty() ? cli::ExitStatus::Success : cli::ExitStatus::SomeFailed;
    }

    const std::uintmax_t bytes
        = std::accumulate(plan.files.begin(), plan.files.end(), std::uintmax_t{0},
                          [](std::uintmax_t sum, const cli::PlannedFile &file) { return sum + file.source.size; });
    // With --json the objects alone go to standard output; the summary goes to standard error.
    std::FILE *summaryOut = options.output == CliOptions::Output::Json ? stderr : stdout;
    cli::ProgressReporter progress(options.output, platform::IsTerminal(1), plan.files.size(), bytes);

    // The output folder is held from here on: a mount that vanishes under it fails the run's
    // files, and never gets results written into the folder beneath the mount point.
    std::unique_ptr<platform::HeldFolder> output;
    if (!options.outputFolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.outputFolder, error);
        try {
            output = std::make_unique<platform::HeldFolder>(options.outputFolder);
        } catch (const std::system_error &failure) {
            std::fprintf(stderr, "tallowmere-cli: cannot open the output folder '%s': %s\n",
                         cli::PrintableText(options.outputFolder).c_str(),
                         cli::PrintableText(failure.code().message()).c_str());
            return cli::ExitStatus::SomeFailed;
        }
    }

    // A report names its files only where the summary or a pass after the run needs them: a
    // rerun over a large library holds little more than a status per file.
    std::vector<cli::FileReport> reports(plan.files.size());
    const auto nameFiles = [&](std::size_t i) {
        reports[i].source = plan.files[i].source.path;
        reports[i].destination = plan.files[i].destination;
    };
    for (cli::FileReport &report : reports) {
        report.status = cli::FileReport::Status::Stopped;
        report.reason = cli::InterruptedReason;
    }
    RemoveStaleTemporaryFiles(plan.files, output.get(), options.output == CliOptions::Output::Quiet);
    engine::PublishedResults published;
    cli::JobSettings settings;
    settings.bitRate = options.bitRate;
    settings.format = options.format;
    settings.tags = m4a ? options.tags : options.id3;
    settings.overwrite = options.overwrite;
    settings.update = options.update;
    settings.published = &published;
    settings.startedNs = startedNs;
    settings.measureLoudness = options.replayGain;
    std::atomic<bool> outputLost{false};
    settings.output = output.get();
    settings.outputLost = &outputLost;
    if (options.timeLimitSeconds >= 0)
        settings.timeLimit.fixed = std::chrono::seconds(options.timeLimitSeconds);
    const int jobs = options.jobs > 0 ? options.jobs : platform::UsableProcessorCount();
    settings.processors = std::make_shared<engine::ProcessorShare>(jobs);
    std::mutex reportsMutex;
    // Lines written once the run has ended: of converted files that the ReplayGain pass may still
    // fail, and of stopped ones, which a vanished output folder makes failures.
    std::vector<std::size_t> unsettled;
    bool outputFailed = false;
    const std::size_t givenUp = cli::RunJobs(
        jobs, plan.files.size(), stopRequested,
        [&](std::size_t i, cli::JobLease &lease) {
            const cli::FileReport report
                = cli::RunConversionJob(plan.files[i], settings, stopRequested, [&, i](const std::string &reason) {
                      // Stuck inside a call that no stop reaches: the run goes on without it.
                      lease.giveUp([&] {
                          const std::lock_guard lock(reportsMutex);
                          nameFiles(i);
                          reports[i].status = cli::FileReport::Status::Failed;
                          reports[i].reason = reason;
                          progress.fileFinished(reports[i]);
                      });
                  });
            if (lease.finish()) {
                const std::lock_guard lock(reportsMutex);
                if (report.status == cli::FileReport::Status::Skipped && report.reason.empty() && !options.replayGain) {
                    reports[i].status = report.status;
                    reports[i].reason.clear();
                } else
                    reports[i] = report;
                const bool settled = report.status != cli::FileReport::Status::Stopped
                    && (!options.replayGain || report.status != cli::FileReport::Status::Converted);
                if (!settled)
                    unsettled.push_back(i);
                progress.fileFinished(report, settled);
            }
        },
        [&] {
            progress.tick();
            // A closed pipe or terminal, or a full disk under the report: stop as for SIGTERM.
            if (progress.outputFailed()) {
                outputFailed = true;
                stopRequested = true;
            }
            // The output's mount vanished or stalled: no file started now could be written.
            if (outputLost.load())
                stopRequested = true;
        },
        LiveLineInterval);
    progress.finish();
    outputFailed = outputFailed || progress.outputFailed();

    const std::lock_guard lock(reportsMutex);
    const bool interrupted = stopRequested.load() && !outputFailed && !outputLost.load();
    bool incomplete = outputFailed || outputLost.load() || !inputs.unreadable.empty();
    // Files the vanished output kept from being converted fail with it as their reason.
    if (outputLost.load()) {
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].status == cli::FileReport::Status::Stopped) {
                // One that never started has no line yet: it gets one as a failure.
                if (reports[i].source.empty()) {
                    nameFiles(i);
                    unsettled.push_back(i);
                }
                reports[i].status = cli::FileReport::Status::Failed;
                reports[i].reason = cli::OutputUnreachableReason;
            }
        }
    }
    if (!stopRequested.load()) {
        if (options.replayGain) {
            for (const std::string &note : cli::WriteReplayGain(reports, options.format, output.get()))
                std::fprintf(stderr, "tallowmere-cli: %s\n", cli::PrintableText(note).c_str());
        }
        // Written after the run: entries of files that failed name their results too, which a
        // later run over the same library makes.
        for (const std::string &failure : cli::WritePlaylists(playlists.playlists, playlistTargets, output.get())) {
            std::fprintf(stderr, "tallowmere-cli: cannot write %s\n", cli::PrintableText(failure).c_str());
            incomplete = true;
        }
    }
    for (const std::size_t i : unsettled)
        progress.fileSettled(reports[i]);
    // --quiet has named every failure as it happened. A run stopped by its output counts what it left.
    if (options.output != CliOptions::Output::Quiet || interrupted || outputLost.load() || !inputs.unreadable.empty())
        cli::PrintSummary(reports, inputs.unreadable, stopRequested.load() && !outputLost.load(), summaryOut);
    if (outputFailed)
        std::fprintf(stderr, "tallowmere-cli: the report could not be written completely\n");
    if (outputLost.load())
        std::fprintf(stderr, "tallowmere-cli: %s: '%s'; the files not converted are converted by a later run\n",
                     cli::OutputUnreachableReason, cli::PrintableText(output->path().native()).c_str());
    const int status = cli::RunExitStatus(reports, interrupted, incomplete);
    if (givenUp > 0) {
        // Threads still inside a read must not see the process's objects destroyed.
        std::fflush(nullptr);
        platform::RemoveStagedFilesNow();
        std::_Exit(status);
    }
    return status;
}
