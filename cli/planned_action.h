// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/destination_plan.h"
#include "engine/existing_result.h"

#include <atomic>
#include <string>

namespace cli {

/** What a run does with one planned file, judged from what stands under its result's name. */
enum class PlannedAction {
    Convert, // no result yet
    Skip, // a whole result exists
    Update, // a whole result exists, but its source was modified after it (with --update)
    Redo, // the file under the result's name is no whole result
    Overwrite, // a whole result exists and --overwrite replaces it
    Blocked, // a folder or another entry stands in the way
};

struct ActionChoice
{
    PlannedAction action = PlannedAction::Convert;
    engine::ExistingResult existing;
};

/** The action for `file`: `overwrite` redoes whole results, `update` those older than their source. */
ActionChoice ChooseAction(const PlannedFile &file, bool overwrite, bool update,
                          const std::atomic<bool> *stop = nullptr);

/** The action's name in --list: "convert", "skip", "update", "redo", "overwrite" or "blocked". */
const char *ActionName(PlannedAction action);

/**
 * The line --list prints for `file`: its action, source and destination separated by tabs (with
 * control characters escaped), or with `json` one compact JSON object with those three members.
 */
std::string ListLine(const PlannedFile &file, PlannedAction action, bool json);

} // namespace cli
