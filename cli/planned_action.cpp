// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/planned_action.h"

#include "cli/json_path_bytes.h"
#include "cli/printable_text.h"
#include "platform/read_only_file.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <system_error>

namespace cli {

namespace {

// Whether the source was changed after its result was made: by the result's note, which names the
// source's size and time when made (a replaced file of an earlier date, a date in the future), or,
// for a result without one, by the modification times.
bool SourceIsNewer(const engine::ResultSnapshot &snapshot)
{
    const std::optional<platform::FileSnapshot> &source = snapshot.source;
    const std::optional<platform::FileSnapshot> &result = snapshot.result.target;
    if (!source || !result)
        return false;
    if (const std::optional<bool> madeFrom = engine::ResultMadeFromSource(snapshot))
        return !*madeFrom;
    return engine::ModifiedAfter(*source, *result);
}

// Whether the album art in the source's folder is other than the result was made with: by the
// result's note, which names the picture (or none); for a result without one, art modified after
// the result, unless dated in the future, which no result made now could ever be newer than.
bool FolderArtChanged(const engine::ResultSnapshot &snapshot)
{
    if (const std::optional<bool> madeWith = engine::ResultMadeWithFolderArt(snapshot))
        return !*madeWith;
    const std::optional<platform::FileSnapshot> &art = snapshot.folderArt;
    const std::optional<platform::FileSnapshot> &result = snapshot.result.target;
    if (!art || !result)
        return false;
    return art->modifiedNs > result->modifiedNs && art->modifiedNs <= snapshot.takenNs;
}

ActionChoice BlockedByOtherSpelling(const PlannedFile &file)
{
    // Most likely the result of a source whose name differs from this one's only in case.
    ActionChoice choice;
    choice.action = PlannedAction::Blocked;
    choice.existing.state = engine::ExistingResult::State::InTheWay;
    choice.existing.reason = "its result's name is taken by '" + file.otherSpelling.string()
        + "', another letter case of it, which this file system holds as the same name; convert the sources "
          "that clash together with --rename-clashes, or rename one";
    return choice;
}

ActionChoice ActionFor(const engine::ExistingResult &existing, const engine::ResultSnapshot &snapshot,
                       const ActionRules &rules)
{
    using State = engine::ExistingResult::State;
    ActionChoice choice;
    choice.existing = existing;
    switch (existing.state) {
    case State::Missing: choice.action = PlannedAction::Convert; break;
    case State::NotWhole: choice.action = PlannedAction::Redo; break;
    case State::Outdated: choice.action = rules.overwrite ? PlannedAction::Overwrite : PlannedAction::Update; break;
    case State::InTheWay: choice.action = PlannedAction::Blocked; break;
    case State::Whole: {
        const bool changed
            = rules.update && (SourceIsNewer(snapshot) || (rules.folderArt && FolderArtChanged(snapshot)));
        // A result made without --replaygain, or by a run stopped before it tagged its results.
        const bool unmeasured = rules.replayGain && !snapshot.measuredReplayGain;
        choice.action = rules.overwrite ? PlannedAction::Overwrite
            : changed || unmeasured     ? PlannedAction::Update
                                        : PlannedAction::Skip;
        break;
    }
    }
    return choice;
}

const char *ActionName(PlannedAction action)
{
    switch (action) {
    case PlannedAction::Convert: return "convert";
    case PlannedAction::Skip: return "skip";
    case PlannedAction::Update: return "update";
    case PlannedAction::Redo: return "redo";
    case PlannedAction::Overwrite: return "overwrite";
    case PlannedAction::Blocked: return "blocked";
    }
    return "convert";
}

bool CanOpen(const std::filesystem::path &source)
{
    try {
        const platform::ReadOnlyFile file(source);
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

} // namespace

engine::SnapshotScope SnapshotScopeFor(const ActionRules &rules)
{
    // An --overwrite run replaces every whole result, whatever its art or tags.
    return {rules.update && rules.folderArt && !rules.overwrite, rules.replayGain && !rules.overwrite};
}

std::optional<ActionChoice> DecideAction(const PlannedFile &file, const engine::ResultSnapshot &snapshot,
                                         const ActionRules &rules)
{
    if (!file.otherSpelling.empty())
        return BlockedByOtherSpelling(file);
    const std::optional<engine::ExistingResult> existing = engine::JudgeSnapshot(snapshot);
    if (!existing)
        return std::nullopt;
    return ActionFor(*existing, snapshot, rules);
}

ActionChoice DecideCountedAction(const engine::ResultSnapshot &snapshot, const engine::AudioCount &count,
                                 const ActionRules &rules)
{
    return ActionFor(engine::JudgeCountedResult(snapshot, count), snapshot, rules);
}

ActionChoice ChooseAction(const PlannedFile &file, const ActionRules &rules, const std::atomic<bool> *stop)
{
    if (!file.otherSpelling.empty())
        return BlockedByOtherSpelling(file);
    const engine::ResultSnapshot snapshot
        = engine::TakeResultSnapshot(file.destination, file.source.path, SnapshotScopeFor(rules));
    if (const std::optional<ActionChoice> choice = DecideAction(file, snapshot, rules))
        return *choice;
    return DecideCountedAction(snapshot, engine::CountResultAudio(file.destination, file.source.path, stop), rules);
}

std::string ListLine(const PlannedFile &file, const ActionRules &rules, bool json)
{
    const PlannedAction action = ChooseAction(file, rules).action;
    const bool readsSource = action != PlannedAction::Skip && action != PlannedAction::Blocked;
    const char *name = readsSource && !CanOpen(file.source.path) ? "unreadable" : ActionName(action);
    if (json) {
        QJsonObject object{
            {QStringLiteral("action"), QLatin1String(name)},
            {QStringLiteral("source"), QString::fromStdString(file.source.path.string())},
            {QStringLiteral("destination"), QString::fromStdString(file.destination.string())},
        };
        AddPathBytes(object, QStringLiteral("source"), file.source.path);
        AddPathBytes(object, QStringLiteral("destination"), file.destination);
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }
    return std::string(name) + '\t' + PrintableText(file.source.path.native()) + '\t'
        + PrintableText(file.destination.native());
}

} // namespace cli
