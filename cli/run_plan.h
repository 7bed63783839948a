// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_options.h"
#include "cli/destination_plan.h"
#include "cli/input_collection.h"
#include "cli/playlist_mirror.h"

#include <variant>

namespace cli {

/** What a run converts and writes, planned over every input before one file is made. */
struct RunPlan
{
    CollectedInputs inputs; // what the walk found; its files are moved into `destinations`
    DestinationPlan destinations; // this shard's files, each with its result's name
    PlaylistPlan playlists;
    PlaylistTargets playlistTargets;
};

/**
 * Collects the inputs and plans every result's name (and the playlists' copies), clashes checked
 * over all the inputs so that every shard plans the same names, then keeps this shard's files.
 * Gives the plan, or the exit status of a run that must not start, having said why on standard error.
 */
std::variant<RunPlan, int> PlanRun(const CliOptions &options);

} // namespace cli
