// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/destination_plan.h"
#include "engine/results/existing_result.h"

#include <atomic>
#include <optional>
#include <string>

namespace cli {

/** What a run does with one planned file, judged from what stands under its result's name. */
enum class PlannedAction {
    Convert, // no result yet
    Skip, // a whole result exists
    Update, // a whole result exists, but its source or folder art was modified after it (with --update),
            // or a result no longer fits its source, which changed after it was made
    Redo, // the file under the result's name is no whole result
    Overwrite, // a whole result exists and --overwrite replaces it
    Blocked, // a folder, another entry, or another spelling of the name on a case-insensitive file system
};

struct ActionChoice
{
    PlannedAction action = PlannedAction::Convert;
    engine::ExistingResult existing;
};

/** What decides the action for a file whose whole result exists. */
struct ActionRules
{
    bool overwrite = false; // redo every whole result
    bool update = false; // redo a result older than its source, or than the folder art it carries
    bool folderArt = false; // results carry the album art of their source's folder (.m4a with tags)
    bool replayGain = false; // results carry ReplayGain: a whole result without it is converted again
};

/** What the rules need a snapshot of a result to hold. */
engine::SnapshotScope SnapshotScopeFor(const ActionRules &rules);

/**
 * The action for `file` under `rules`, from one look at its source and result (`snapshot`): a
 * result that is not whole is always redone, and an entry under another spelling of its name
 * (PlannedFile::otherSpelling) always blocks it. Nothing when the result's audio must be counted
 * first (see DecideCountedAction).
 */
std::optional<ActionChoice> DecideAction(const PlannedFile &file, const engine::ResultSnapshot &snapshot,
                                         const ActionRules &rules);

/** The action for a result whose audio was counted. */
ActionChoice DecideCountedAction(const engine::ResultSnapshot &snapshot, const engine::AudioCount &count,
                                 const ActionRules &rules);

/** The action for `file` under `rules`: a snapshot taken, and the audio counted only when it must be. */
ActionChoice ChooseAction(const PlannedFile &file, const ActionRules &rules, const std::atomic<bool> *stop = nullptr);

/**
 * The line --list prints for `file` under `rules`: its action ("convert", "skip", "update",
 * "redo", "overwrite" or "blocked", or "unreadable" where the run would have to read a source it
 * cannot open), source and destination separated by tabs (with control characters escaped), or
 * with `json` one compact JSON object with those three members.
 */
std::string ListLine(const PlannedFile &file, const ActionRules &rules, bool json);

} // namespace cli
