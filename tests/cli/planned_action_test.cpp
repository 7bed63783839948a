// SPDX-License-Identifier: GPL-3.0-or-later
// The action for one file on a rerun, decided from one snapshot of its source and result under
// the run's rules: every action, by the result's note or by the times, with and without folder art
// and ReplayGain, and the count that decides a result without a note.
#include "cli/planned_action.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using cli::ActionRules;
using cli::PlannedAction;
using engine::AacLengthFit;
using platform::EntryKind;
using platform::FileSnapshot;

constexpr std::int64_t Second = 1'000'000'000;

FileSnapshot Snap(std::uint64_t size, std::int64_t modifiedNs)
{
    return {1, size, size, modifiedNs, modifiedNs};
}

const FileSnapshot Source = Snap(4000, 100 * Second);
const FileSnapshot Result = Snap(900, 200 * Second);
const FileSnapshot Art = Snap(50, 150 * Second);

cli::PlannedFile File(std::filesystem::path otherSpelling = {})
{
    return {{"/music/a.mp3", {}, Source.size}, "/out/a.m4a", std::move(otherSpelling)};
}

// A noted whole result made from Source, with `art` as its folder art when given.
engine::ResultSnapshot Noted(std::optional<std::string> art = std::nullopt)
{
    engine::ResultSnapshot snapshot;
    snapshot.destination = "/out/a.m4a";
    snapshot.source = Source;
    snapshot.result = {EntryKind::File, Result, Result};
    snapshot.note = engine::ResultNote{Result.size, Result.modifiedNs, Source.size, Source.modifiedNs, std::move(art)};
    snapshot.takenNs = 300 * Second;
    return snapshot;
}

template<typename Change> engine::ResultSnapshot NotedWith(Change change, std::optional<std::string> art = std::nullopt)
{
    engine::ResultSnapshot snapshot = Noted(std::move(art));
    change(snapshot);
    return snapshot;
}

TEST(DecideAction, FromOneSnapshot)
{
    struct Case
    {
        const char *name;
        engine::ResultSnapshot snapshot;
        ActionRules rules; // overwrite, update, folderArt, replayGain
        PlannedAction action;
    };
    const std::string artText = engine::FolderArtText(Art);
    const auto withArt = [&](engine::ResultSnapshot &s) { s.folderArt = Art; };
    // The source replaced by an older file: only the note tells.
    constexpr auto olderSourceReplaced = [](engine::ResultSnapshot &s) { s.source = Snap(4100, 50 * Second); };
    constexpr auto unnotedNewerSource = [](engine::ResultSnapshot &s) {
        s.note.reset();
        s.source = Snap(Source.size, Result.modifiedNs + 3 * Second);
    };
    // Within the two seconds FAT keeps times to: not newer.
    constexpr auto unnotedSourceInTheGrain = [](engine::ResultSnapshot &s) {
        s.note.reset();
        s.source = Snap(Source.size, Result.modifiedNs + Second);
    };
    const std::vector<Case> cases{
        {"missing", NotedWith([](engine::ResultSnapshot &s) { s.result = {}; }), {}, PlannedAction::Convert},
        {"noted whole", Noted(), {}, PlannedAction::Skip},
        {"noted whole, --update", Noted(), {false, true}, PlannedAction::Skip},
        {"noted whole, --overwrite", Noted(), {true, true, true, true}, PlannedAction::Overwrite},
        {"a folder",
         NotedWith([](engine::ResultSnapshot &s) { s.result.kind = EntryKind::Folder; }),
         {true},
         PlannedAction::Blocked},
        {"a link to nothing",
         NotedWith([](engine::ResultSnapshot &s) { s.result.kind = EntryKind::Dangling; }),
         {},
         PlannedAction::Redo},
        {"empty, unnoted",
         NotedWith([](engine::ResultSnapshot &s) {
             s.note.reset();
             s.result.target = Snap(0, Result.modifiedNs);
         }),
         {},
         PlannedAction::Redo},
        {"ReplayGain asked, not carried", Noted(), {false, false, false, true}, PlannedAction::Update},
        {"ReplayGain asked and carried",
         NotedWith([](engine::ResultSnapshot &s) { s.measuredReplayGain = true; }),
         {false, false, false, true},
         PlannedAction::Skip},
        {"art noted, unchanged", NotedWith(withArt, artText), {false, true, true}, PlannedAction::Skip},
        {"art noted, changed",
         NotedWith([](engine::ResultSnapshot &s) { s.folderArt = Snap(51, Art.modifiedNs); }, artText),
         {false, true, true},
         PlannedAction::Update},
        {"art noted, removed", Noted(artText), {false, true, true}, PlannedAction::Update},
        {"no art noted, added", NotedWith(withArt, "none"), {false, true, true}, PlannedAction::Update},
        {"art changed, without the folder-art rule", NotedWith(withArt, "none"), {false, true}, PlannedAction::Skip},
        {"art changed, without --update", NotedWith(withArt, "none"), {false, false, true}, PlannedAction::Skip},
        // A note from before results carried art says nothing of it: the times decide.
        {"art newer than an unnoted-art result",
         NotedWith([](engine::ResultSnapshot &s) { s.folderArt = Snap(50, 250 * Second); }),
         {false, true, true},
         PlannedAction::Update},
        {"art older than the result", NotedWith(withArt), {false, true, true}, PlannedAction::Skip},
        {"art dated in the future",
         NotedWith([](engine::ResultSnapshot &s) { s.folderArt = Snap(50, 400 * Second); }),
         {false, true, true},
         PlannedAction::Skip},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<cli::ActionChoice> choice = cli::DecideAction(File(), c.snapshot, c.rules);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->action, c.action);
    }

    // Left to a count, whole by it: with --update the note, or without one the times, decide.
    struct Counted
    {
        const char *name;
        void (*change)(engine::ResultSnapshot &);
        ActionRules rules;
        PlannedAction action;
    };
    for (const Counted &c : std::vector<Counted>{
             {"replaced source, --update", olderSourceReplaced, {false, true}, PlannedAction::Update},
             {"replaced source", olderSourceReplaced, {}, PlannedAction::Skip},
             {"unnoted newer source, --update", unnotedNewerSource, {false, true}, PlannedAction::Update},
             {"unnoted newer source", unnotedNewerSource, {}, PlannedAction::Skip},
             {"unnoted source in the grain, --update", unnotedSourceInTheGrain, {false, true}, PlannedAction::Skip},
         }) {
        SCOPED_TRACE(c.name);
        const engine::ResultSnapshot snapshot = NotedWith(c.change);
        ASSERT_FALSE(cli::DecideAction(File(), snapshot, c.rules));
        EXPECT_EQ(cli::DecideCountedAction(snapshot, {true, AacLengthFit::Whole}, c.rules).action, c.action);
    }
}

TEST(DecideAction, AnotherSpellingBlocksWhateverStandsThere)
{
    for (const engine::ResultSnapshot &snapshot :
         {Noted(), NotedWith([](engine::ResultSnapshot &s) { s.result = {}; })}) {
        const std::optional<cli::ActionChoice> choice = cli::DecideAction(File("/out/A.m4a"), snapshot, {true});
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->action, PlannedAction::Blocked);
        EXPECT_EQ(choice->existing.state, engine::ExistingResult::State::InTheWay);
        EXPECT_TRUE(choice->existing.reason.starts_with("its result's name is taken by '/out/A.m4a'"))
            << choice->existing.reason;
    }
}

TEST(DecideCountedAction, FromTheCount)
{
    struct Case
    {
        const char *name;
        engine::AudioCount count;
        std::int64_t sourceModifiedNs;
        ActionRules rules;
        PlannedAction action;
    };
    const std::int64_t older = Result.modifiedNs - Second;
    const std::int64_t newer = Result.modifiedNs + Second;
    const std::vector<Case> cases{
        {"not AAC", {false, std::nullopt}, older, {true}, PlannedAction::Redo},
        {"short, source older", {true, AacLengthFit::Short}, older, {}, PlannedAction::Redo},
        {"long, source older", {true, AacLengthFit::Long}, older, {true}, PlannedAction::Redo},
        {"short, source newer", {true, AacLengthFit::Short}, newer, {}, PlannedAction::Update},
        {"short, source newer, --overwrite", {true, AacLengthFit::Short}, newer, {true}, PlannedAction::Overwrite},
        {"whole", {true, AacLengthFit::Whole}, older, {}, PlannedAction::Skip},
        {"source uncountable", {true, std::nullopt}, older, {}, PlannedAction::Skip},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine::ResultSnapshot snapshot = Noted();
        snapshot.note.reset();
        snapshot.source = Snap(Source.size, c.sourceModifiedNs);
        EXPECT_EQ(cli::DecideCountedAction(snapshot, c.count, c.rules).action, c.action);
    }
}

TEST(SnapshotScopeFor, LooksOnlyAtWhatTheRulesWeigh)
{
    struct Case
    {
        ActionRules rules;
        bool folderArt;
        bool replayGain;
    };
    for (const Case &c : std::vector<Case>{{{false, true, true, false}, true, false},
                                           {{false, false, true, false}, false, false},
                                           {{true, true, true, true}, false, false},
                                           {{false, false, false, true}, false, true}}) {
        const engine::SnapshotScope scope = cli::SnapshotScopeFor(c.rules);
        EXPECT_EQ(scope.folderArt, c.folderArt);
        EXPECT_EQ(scope.replayGain, c.replayGain);
    }
}

} // namespace
