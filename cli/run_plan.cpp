// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/run_plan.h"

#include "cli/portable_file_system.h"
#include "cli/printable_text.h"
#include "cli/run_summary.h"
#include "platform/absolute_path.h"
#include "platform/name_refusing_file_system.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

// The files to convert, or the exit status when there are none to start with.
std::variant<CollectedInputs, int> Collect(const CliOptions &options)
{
    CollectedInputs inputs = CollectInputs(options.paths, options.extensions, options.outputFolder);
    // A missing path stops the run with Usage before the other findings are printed.
    if (!inputs.missing.empty()) {
        for (const std::string &path : inputs.missing)
            std::fprintf(stderr, "tallowmere-cli: '%s' does not exist\n", PrintableText(path).c_str());
        return ExitStatus::Usage;
    }
    // Unreadable paths and files given more than once are only warnings; the run goes on with the
    // rest.
    for (const std::string &what : inputs.unreadable)
        std::fprintf(stderr, "tallowmere-cli: cannot read %s\n", PrintableText(what).c_str());
    for (const std::string &same : inputs.sameFiles)
        std::fprintf(stderr, "tallowmere-cli: %s: converted once\n", PrintableText(same).c_str());
    if (inputs.files.empty()) {
        std::fprintf(stderr, "tallowmere-cli: no input files\n");
        // With no files, the status is SomeFailed when something could not be read, since an
        // unreadable folder may have held files, else Usage.
        return inputs.unreadable.empty() ? ExitStatus::Usage : ExitStatus::SomeFailed;
    }
    // Every shard sees the same order, whatever order the paths were given in.
    if (options.shardCount > 1)
        std::sort(inputs.files.begin(), inputs.files.end(),
                  [](const SourceFile &a, const SourceFile &b) { return a.path.native() < b.path.native(); });
    if (!options.baseFolder.empty()) {
        // The first source outside the --base folder stops the run.
        if (const auto outside = FirstSourceOutside(inputs.files, options.baseFolder)) {
            std::fprintf(stderr, "tallowmere-cli: '%s' does not lie below the --base folder '%s'\n",
                         PrintableText(outside->native()).c_str(), PrintableText(options.baseFolder).c_str());
            return ExitStatus::Usage;
        }
    }
    return inputs;
}

// Where results go; names are made portable on an output folder whose file system refuses some.
PlacementRules PlacementOf(const CliOptions &options)
{
    const bool m4a = options.format == engine::OutputFormat::Mp4;
    // Results end in ".m4a" for Mp4 output and in ".aac" otherwise.
    PlacementRules placement{options.outputFolder,  options.keepTree,      options.baseFolder,
                             m4a ? ".m4a" : ".aac", options.portableNames, options.renameClashes};
    if (!options.outputFolder.empty()) {
        // An empty name means the output's file system refuses no names; nameBytes is set either
        // way.
        const std::string fileSystem = platform::NameRefusingFileSystemOf(options.outputFolder);
        placement.nameBytes = PortableNameBytes(fileSystem);
        // Portable names are forced on such a file system, and the notice is printed unless the
        // output is quiet.
        if (!placement.portableNames && !fileSystem.empty()) {
            placement.portableNames = true;
            if (options.output != CliOptions::Output::Quiet)
                std::fprintf(stderr, "tallowmere-cli: the output folder is on %s: result names are made portable\n",
                             fileSystem.c_str());
        }
    }
    return placement;
}

} // namespace

std::variant<RunPlan, int> PlanRun(const CliOptions &options)
{
    std::variant<CollectedInputs, int> collected = Collect(options);
    if (const int *status = std::get_if<int>(&collected))
        return *status;
    RunPlan run;
    run.inputs = std::move(std::get<CollectedInputs>(collected));
    const PlacementRules placement = PlacementOf(options);
    // The input files are moved into the destination plan, so later steps read
    // `run.destinations.files`, not `run.inputs.files`.
    run.destinations = PlanDestinations(std::move(run.inputs.files), placement);
    // Any clash stops the run with Usage before anything is converted.
    if (!run.destinations.clashes.empty()) {
        PrintClashes(run.destinations.clashes, {!options.outputFolder.empty(), options.keepTree}, stderr);
        return ExitStatus::Usage;
    }
    // Playlists name results of every shard, so they are planned over all the inputs.
    run.playlistTargets = {{}, placement, options.extensions};
    // Playlists are copied only when enabled, written into an output folder, and found among the
    // inputs.
    if (options.playlists && !options.outputFolder.empty() && !run.inputs.playlists.empty()) {
        run.playlists = PlanPlaylists(run.inputs.playlists, run.destinations.files, placement);
        if (!run.playlists.clashes.empty()) {
            PrintClashes(run.playlists.clashes, {true, options.keepTree, true}, stderr);
            return ExitStatus::Usage;
        }
        // The map from each source to its absolute result is built before sharding, so it covers
        // the results of every shard.
        for (const PlannedFile &file : run.destinations.files)
            run.playlistTargets.results.emplace(file.source.path, platform::AbsoluteNormalPath(file.destination));
    }
    if (options.shardCount > 1)
        run.destinations.files = ShardOf(std::move(run.destinations.files), options.shardIndex, options.shardCount);
    return run;
}

} // namespace cli
