// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli: converts many audio files into AAC on every processor, without a window.
// A run goes through its phases in order: collect and plan, list or convert, the pass after the
// conversions (ReplayGain, playlists), the summary.
#include "cli/cli_options.h"
#include "cli/conversion_pass.h"
#include "cli/planned_action.h"
#include "cli/printable_text.h"
#include "cli/progress_reporter.h"
#include "cli/replaygain_pass.h"
#include "cli/run_plan.h"
#include "cli/run_summary.h"
#include "platform/held_folder.h"
#include "platform/memory_release.h"
#include "platform/staged_file.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using cli::CliOptions;

std::atomic<bool> stopRequested{false};

// The answer to a run that converts nothing: help, the version, or why the arguments are wrong.
int Answer(const CliOptions &options)
{
    switch (options.action) {
    case CliOptions::Action::ShowHelp: std::fputs(cli::CliUsageText().c_str(), stdout); return cli::ExitStatus::Success;
    case CliOptions::Action::ShowVersion:
        std::printf("tallowmere-cli %s\n", TALLOWMERE_VERSION);
        return cli::ExitStatus::Success;
    case CliOptions::Action::Invalid:
    case CliOptions::Action::Convert: break;
    }
    std::fprintf(stderr, "tallowmere-cli: %s (try 'tallowmere-cli --help')\n",
                 cli::PrintableText(options.error).c_str());
    return cli::ExitStatus::Usage;
}

// --list: what the run would do with each file, converting nothing.
int PrintPlan(const cli::RunPlan &run, const CliOptions &options)
{
    const cli::ActionRules rules{options.overwrite, options.update,
                                 options.tags && options.format == engine::OutputFormat::Mp4, options.replayGain};
    for (const cli::PlannedFile &file : run.destinations.files)
        std::printf("%s\n", cli::ListLine(file, rules, options.output == CliOptions::Output::Json).c_str());
    // A list cut short (a full disk, a closed pipe) must not pass for the whole plan.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tallowmere-cli: the list could not be written completely\n");
        return cli::ExitStatus::SomeFailed;
    }
    // Files in a folder that could not be read are missing from the list, as from a run.
    return run.inputs.unreadable.empty() ? cli::ExitStatus::Success : cli::ExitStatus::SomeFailed;
}

// The output folder, held from here on: a mount that vanishes under it fails the run's files, and
// never gets results written into the folder beneath the mount point. Null for results beside their
// sources; throws std::system_error when it cannot be opened.
std::unique_ptr<platform::HeldFolder> HoldOutputFolder(const CliOptions &options)
{
    if (options.outputFolder.empty())
        return nullptr;
    std::error_code made;
    std::filesystem::create_directories(options.outputFolder, made);
    if (made)
        throw std::system_error(made);
    return std::make_unique<platform::HeldFolder>(options.outputFolder);
}

// After the conversions: ReplayGain over the results, then the playlists. False when a playlist could not be written.
bool PassAfterTheRun(const cli::RunPlan &run, const CliOptions &options, cli::ConversionPass &pass,
                     const platform::HeldFolder *output)
{
    if (options.replayGain) {
        for (const std::string &note : cli::WriteReplayGain(pass.reports(), options.format, output))
            std::fprintf(stderr, "tallowmere-cli: %s\n", cli::PrintableText(note).c_str());
    }
    // Entries of files that failed name their results too, which a later run over the same library makes.
    bool written = true;
    for (const std::string &failure : cli::WritePlaylists(run.playlists.playlists, run.playlistTargets, output)) {
        std::fprintf(stderr, "tallowmere-cli: cannot write %s\n", cli::PrintableText(failure).c_str());
        written = false;
    }
    return written;
}

// The summary and what stopped the run early; gives the exit status.
int Summarize(const cli::RunPlan &run, const CliOptions &options, cli::ConversionPass &pass,
              const platform::HeldFolder *output, bool interrupted, bool incomplete)
{
    // With --json the objects alone go to standard output; the summary goes to standard error.
    std::FILE *summaryOut = options.output == CliOptions::Output::Json ? stderr : stdout;
    // --quiet has named every failure as it happened. A run stopped by its output counts what it left.
    if (options.output != CliOptions::Output::Quiet || interrupted || pass.outputLost() || pass.outputFull()
        || !run.inputs.unreadable.empty())
        cli::PrintSummary(pass.reports(), run.inputs.unreadable, stopRequested.load() && !pass.outputLost(),
                          summaryOut);
    if (pass.reportLost())
        std::fprintf(stderr, "tallowmere-cli: the report could not be written completely\n");
    if (pass.outputFull())
        std::fprintf(stderr,
                     "tallowmere-cli: the output's file system is full: no more files were started for it; "
                     "free space and run again to convert the rest\n");
    if (pass.outputLost())
        std::fprintf(stderr, "tallowmere-cli: %s: '%s'; the files not converted are converted by a later run\n",
                     cli::OutputUnreachableReason, cli::PrintableText(output->path().native()).c_str());
    return cli::RunExitStatus(pass.reports(), interrupted, incomplete);
}

} // namespace

int main(int argc, char **argv)
{
    // Before the walk: what another run names under a result's name from now on is not this one's.
    const std::int64_t startedNs
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    const CliOptions options = cli::ParseCliOptions(argc, argv);
    if (options.action != CliOptions::Action::Convert)
        return Answer(options);
    // Every failure is reported as the file's reason.
    av_log_set_level(AV_LOG_QUIET);
    // A run over a large library stays at the memory one file takes.
    platform::ReturnLargeBlocksWhenFreed();
    platform::InstallStopSignals(stopRequested, cli::ExitStatus::Interrupted);

    std::variant<cli::RunPlan, int> planned = cli::PlanRun(options);
    if (const int *refused = std::get_if<int>(&planned))
        return *refused;
    const cli::RunPlan &run = std::get<cli::RunPlan>(planned);
    if (options.list)
        return PrintPlan(run, options);

    std::unique_ptr<platform::HeldFolder> output;
    try {
        output = HoldOutputFolder(options);
    } catch (const std::system_error &failure) {
        std::fprintf(stderr, "tallowmere-cli: cannot open the output folder '%s': %s\n",
                     cli::PrintableText(options.outputFolder).c_str(),
                     cli::PrintableText(failure.code().message()).c_str());
        return cli::ExitStatus::Usage; // nothing was started
    }
    const std::vector<cli::PlannedFile> &files = run.destinations.files;
    const std::uintmax_t bytes
        = std::accumulate(files.begin(), files.end(), std::uintmax_t{0},
                          [](std::uintmax_t sum, const cli::PlannedFile &file) { return sum + file.source.size; });
    cli::ProgressReporter progress(options.output, platform::IsTerminal(1), files.size(), bytes);
    cli::ConversionPass pass(files, options, output.get(), startedNs, progress, stopRequested);
    pass.run();
    const bool interrupted = stopRequested.load() && !pass.reportLost() && !pass.outputLost();

    bool incomplete = pass.reportLost() || pass.outputLost() || !run.inputs.unreadable.empty();
    if (!stopRequested.load())
        incomplete = !PassAfterTheRun(run, options, pass, output.get()) || incomplete;
    pass.settle();
    const int status = Summarize(run, options, pass, output.get(), interrupted, incomplete);
    if (pass.givenUp() > 0) {
        // Threads still inside a read must not see the process's objects destroyed.
        std::fflush(nullptr);
        platform::RemoveStagedFilesNow();
        std::_Exit(status);
    }
    return status;
}
