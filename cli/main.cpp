// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli: converts many audio files into AAC on every processor, without a window.
#include "cli/cli_options.h"
#include "cli/console_dialogs.h"
#include "cli/conversion_job.h"
#include "cli/destination_plan.h"
#include "cli/input_collection.h"
#include "cli/job_deadline.h"
#include "cli/job_pool.h"
#include "cli/progress_reporter.h"
#include "cli/run_summary.h"
#include "platform/processor_count.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <numeric>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr auto LiveLineInterval = std::chrono::milliseconds(250);

std::atomic<bool> stopRequested{false};

} // namespace

int main(int argc, char **argv)
{
    using cli::CliOptions;
    const CliOptions options = cli::ParseCliOptions(argc, argv);
    switch (options.action) {
    case CliOptions::Action::ShowHelp: std::fputs(cli::CliUsageText().c_str(), stdout); return cli::ExitStatus::Success;
    case CliOptions::Action::ShowVersion:
        std::printf("tallowmere-cli %s\n", TALLOWMERE_VERSION);
        return cli::ExitStatus::Success;
    case CliOptions::Action::Invalid:
        std::fprintf(stderr, "tallowmere-cli: %s (try 'tallowmere-cli --help')\n", options.error.c_str());
        return cli::ExitStatus::Usage;
    case CliOptions::Action::Convert: break;
    }

    // Every failure is reported as the file's reason.
    av_log_set_level(AV_LOG_QUIET);
    platform::InstallStopSignals(stopRequested, cli::ExitStatus::Interrupted);

    cli::ConsoleDialogs dialogs;
    std::vector<cli::SourceFile> sources = cli::CollectInputs(options.paths, options.extensions, dialogs);
    if (sources.empty()) {
        std::fprintf(stderr, "tallowmere-cli: no input files\n");
        return cli::ExitStatus::Usage;
    }
    const bool sharded = options.shardCount > 1;
    const bool m4a = options.format == engine::OutputFormat::Mp4;
    // Every shard sees the same order, whatever order the paths were given in.
    if (sharded)
        std::sort(sources.begin(), sources.end(),
                  [](const cli::SourceFile &a, const cli::SourceFile &b) { return a.path.native() < b.path.native(); });
    cli::DestinationPlan plan
        = cli::PlanDestinations(sources, options.outputFolder, options.keepTree, m4a ? ".m4a" : ".aac");
    // Clashes are checked over all the inputs, so that every shard refuses the same run.
    if (!plan.clashes.empty()) {
        cli::PrintClashes(plan.clashes, stderr);
        return cli::ExitStatus::Usage;
    }
    if (sharded) {
        plan.files = cli::ShardOf(std::move(plan.files), options.shardIndex, options.shardCount);
        sources.clear();
        for (const cli::PlannedFile &file : plan.files)
            sources.push_back(file.source);
    }
    if (options.list) {
        for (const cli::PlannedFile &file : plan.files)
            std::printf("%s\t%s\n", file.source.path.c_str(), file.destination.c_str());
        return cli::ExitStatus::Success;
    }

    const std::uintmax_t bytes
        = std::accumulate(sources.begin(), sources.end(), std::uintmax_t{0},
                          [](std::uintmax_t sum, const cli::SourceFile &s) { return sum + s.size; });
    // With --json the objects alone go to standard output; the summary goes to standard error.
    std::FILE *summaryOut = options.output == CliOptions::Output::Json ? stderr : stdout;
    cli::ProgressReporter progress(options.output, platform::IsTerminal(1), plan.files.size(), bytes);

    std::vector<cli::FileReport> reports(plan.files.size());
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        reports[i].source = plan.files[i].source.path;
        reports[i].destination = plan.files[i].destination;
        reports[i].status = cli::FileReport::Status::Stopped;
        reports[i].reason = "interrupted";
    }
    const cli::JobSettings settings{options.bitRate, options.format, m4a ? options.tags : options.id3,
                                    options.overwrite};
    const int jobs = options.jobs > 0 ? options.jobs : platform::UsableProcessorCount();
    cli::RunJobs(
        jobs, plan.files.size(), stopRequested,
        [&](std::size_t i) {
            reports[i] = cli::RunConversionJob(plan.files[i], settings, stopRequested,
                                               cli::JobTimeLimit(plan.files[i].source.size));
            progress.fileFinished(reports[i]);
        },
        [&] { progress.tick(); }, LiveLineInterval);
    progress.finish();

    const bool interrupted = stopRequested.load();
    // --quiet has named every failure as it happened.
    if (options.output != CliOptions::Output::Quiet || interrupted)
        cli::PrintSummary(reports, interrupted, summaryOut);
    return cli::RunExitStatus(reports, interrupted);
}
