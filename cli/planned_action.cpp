// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/planned_action.h"

#include "cli/json_path_bytes.h"
#include "cli/printable_text.h"
#include "engine/tags/folder_cover.h"
#include "engine/tags/replaygain_tags.h"
#include "platform/read_only_file.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>
#include <system_error>

namespace cli {

namespace {

// Whether the source was changed after its result was made: by the result's note, which names the
// source's size and time when made (a replaced file of an earlier date, a date in the future), or,
// for a result without one, by the modification times.
bool SourceIsNewer(const PlannedFile &file)
{
    const std::optional<platform::FileSnapshot> source = platform::SnapshotOf(file.source.path);
    const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(file.destination);
    if (!source || !result)
        return false;
    if (const std::optional<bool> madeFrom = engine::ResultMadeFrom(file.destination, *source))
        return !*madeFrom;
    return engine::ModifiedAfter(*source, *result);
}

// Whether the album art in the source's folder is other than the result was made with: by the
// result's note, which names the picture (or none); for a result without one, art modified after
// the result, unless dated in the future, which no result made now could ever be newer than.
bool FolderArtChanged(const PlannedFile &file)
{
    const std::optional<std::filesystem::path> cover = engine::FindFolderCover(file.source.path.parent_path());
    std::optional<platform::FileSnapshot> art;
    if (cover)
        art = platform::SnapshotOf(*cover);
    if (const std::optional<bool> madeWith = engine::ResultMadeWithArt(file.destination, art))
        return !*madeWith;
    const std::optional<platform::FileSnapshot> result = platform::SnapshotOf(file.destination);
    if (!art || !result)
        return false;
    const std::int64_t now
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    return art->modifiedNs > result->modifiedNs && art->modifiedNs <= now;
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

ActionChoice ChooseAction(const PlannedFile &file, const ActionRules &rules, const std::atomic<bool> *stop)
{
    using State = engine::ExistingResult::State;
    ActionChoice choice;
    if (!file.otherSpelling.empty()) {
        // Most likely the result of a source whose name differs from this one's only in case.
        choice.action = PlannedAction::Blocked;
        choice.existing.state = State::InTheWay;
        choice.existing.reason = "its result's name is taken by '" + file.otherSpelling.string()
            + "', another letter case of it, which this file system holds as the same name; convert the sources "
              "that clash together with --rename-clashes, or rename one";
        return choice;
    }
    choice.existing = engine::JudgeExistingResult(file.destination, file.source.path, stop);
    switch (choice.existing.state) {
    case State::Missing: choice.action = PlannedAction::Convert; break;
    case State::NotWhole: choice.action = PlannedAction::Redo; break;
    case State::Outdated: choice.action = rules.overwrite ? PlannedAction::Overwrite : PlannedAction::Update; break;
    case State::InTheWay: choice.action = PlannedAction::Blocked; break;
    case State::Whole: {
        const bool changed = rules.update && (SourceIsNewer(file) || (rules.folderArt && FolderArtChanged(file)));
        // A result made without --replaygain, or by a run stopped before it tagged its results.
        const bool unmeasured
            = rules.replayGain && !engine::ResultCarriesMeasuredReplayGain(file.destination, file.source.path);
        choice.action = rules.overwrite ? PlannedAction::Overwrite
            : changed || unmeasured     ? PlannedAction::Update
                                        : PlannedAction::Skip;
        break;
    }
    }
    return choice;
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
