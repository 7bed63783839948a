// SPDX-License-Identifier: GPL-3.0-or-later
// The action for one file on a rerun, decided from one snapshot of its source and result under
// the run's rules: every action, by the result's note or by the times, with and without folder art
// and ReplayGain, and the count that decides a result without a note; and the line --list and
// --list --json print for it, on files in a folder of the test's own.
#include "cli/planned_action.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using cli::ActionRules;
using cli::PlannedAction;
using engine::AacLengthFit;
using platform::EntryKind;
using platform::FileSnapshot;

// Snapshot times are in nanoseconds, so every time below is a whole count of these, and the order
// of files reads plainly: source at 100 s, art at 150 s, result at 200 s, snapshot taken at 300 s.
constexpr std::int64_t Second = 1'000'000'000;

// Builds a snapshot from one size and one time, each passed twice and with 1 first, so a test
// varies a file only by its size and time.
FileSnapshot Snap(std::uint64_t size, std::int64_t modifiedNs)
{
    return {1, size, size, modifiedNs, modifiedNs};
}

// The source is older and larger than its result, and the art falls between them, so art at 150 s
// predates the result at 200 s.
const FileSnapshot Source = Snap(4000, 100 * Second);
const FileSnapshot Result = Snap(900, 200 * Second);
const FileSnapshot Art = Snap(50, 150 * Second);

// The planned file for one source and its result, with the source size taken from Source; a
// non-empty otherSpelling names another spelling of the result's name already standing there.
cli::PlannedFile File(std::filesystem::path otherSpelling = {})
{
    return {{"/music/a.mp3", {}, Source.size}, "/out/a.m4a", std::move(otherSpelling)};
}

// A noted whole result made from Source, with `art` as its folder art when given.
engine::ResultSnapshot Noted(std::optional<std::string> art = std::nullopt)
{
    // The note's sizes and times match the source and result exactly, so with default rules
    // nothing differs and the action is Skip.
    engine::ResultSnapshot snapshot;
    snapshot.destination = "/out/a.m4a";
    snapshot.source = Source;
    snapshot.result = {EntryKind::File, Result, Result};
    snapshot.note = engine::ResultNote{Result.size, Result.modifiedNs, Source.size, Source.modifiedNs, std::move(art)};
    // Taken at 300 s, after every file time here, so art at 400 s is dated after the snapshot
    // itself.
    snapshot.takenNs = 300 * Second;
    return snapshot;
}

// Applies one change to a copy of Noted, so each case states only how it differs from the whole,
// noted result.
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
    // The note carries this text for Art, so a snapshot whose folder art is Art again compares
    // equal to it.
    const std::string artText = engine::FolderArtText(Art);
    const auto withArt = [&](engine::ResultSnapshot &s) { s.folderArt = Art; };
    // The source replaced by an older file: only the note tells.
    constexpr auto olderSourceReplaced = [](engine::ResultSnapshot &s) { s.source = Snap(4100, 50 * Second); };
    // Source 3 s newer than the result, past the two-second grain, and no note to say whether it
    // was the one converted.
    constexpr auto unnotedNewerSource = [](engine::ResultSnapshot &s) {
        s.note.reset();
        s.source = Snap(Source.size, Result.modifiedNs + 3 * Second);
    };
    // Within the two seconds FAT keeps times to: not newer.
    constexpr auto unnotedSourceInTheGrain = [](engine::ResultSnapshot &s) {
        // One second newer only, which the grain counts as not newer.
        s.note.reset();
        s.source = Snap(Source.size, Result.modifiedNs + Second);
    };
    // ActionRules are given by position: {true} sets only overwrite, {false, true} only update,
    // and the folder-art and ReplayGain rules follow.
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
             // No note on an empty result: nothing to count, so it is redone without a count.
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
    // Every case here is settled by DecideAction alone, so a choice must come back.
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
        // A plain function pointer is enough, as the captureless lambdas above convert to it.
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
        // The snapshot leaves the decision to a count: DecideAction gives no choice, and
        // DecideCountedAction with an AAC count that fits whole gives the action.
        const engine::ResultSnapshot snapshot = NotedWith(c.change);
        ASSERT_FALSE(cli::DecideAction(File(), snapshot, c.rules));
        EXPECT_EQ(cli::DecideCountedAction(snapshot, {true, AacLengthFit::Whole}, c.rules).action, c.action);
    }
}

// Whether a noted result stands at the name or nothing does, a result under another spelling
// blocks, even with --overwrite.
TEST(DecideAction, AnotherSpellingBlocksWhateverStandsThere)
{
    for (const engine::ResultSnapshot &snapshot :
         {Noted(), NotedWith([](engine::ResultSnapshot &s) { s.result = {}; })}) {
        const std::optional<cli::ActionChoice> choice = cli::DecideAction(File("/out/A.m4a"), snapshot, {true});
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->action, PlannedAction::Blocked);
        EXPECT_EQ(choice->existing.state, engine::ExistingResult::State::InTheWay);
        // The reason quotes the name that is taken, so the user sees which spelling is in the way.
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
    // One second either side of the result's 200 s: 199 s and 201 s.
    const std::int64_t older = Result.modifiedNs - Second;
    const std::int64_t newer = Result.modifiedNs + Second;
    // Not AAC is redone even with --overwrite; a short or long count is redone from an older
    // source, updated or overwritten from a newer one; whole or uncountable is skipped.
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
        // With the note cleared the count decides; only the source's time moves, its size stays as
        // noted.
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
    // In these rows folder art is looked at only with --update and the folder-art rule and no
    // --overwrite, and ReplayGain only with its rule and no --overwrite.
    for (const Case &c : std::vector<Case>{{{false, true, true, false}, true, false},
                                           {{false, false, true, false}, false, false},
                                           {{true, true, true, true}, false, false},
                                           {{false, false, false, true}, false, true}}) {
        const engine::SnapshotScope scope = cli::SnapshotScopeFor(c.rules);
        EXPECT_EQ(scope.folderArt, c.folderArt);
        EXPECT_EQ(scope.replayGain, c.replayGain);
    }
}

// Source size is left at 0, as listing reads what stands on disk.
cli::PlannedFile Planned(std::filesystem::path source, std::filesystem::path destination,
                         std::filesystem::path otherSpelling = {})
{
    return {{std::move(source), {}, 0}, std::move(destination), std::move(otherSpelling)};
}

// What stands under each name is made for real: the list looks at the files themselves.
TEST(ListLine, NamesTheActionSourceAndResultAsTextAndAsJson)
{
    // The folder and all made in it go when it leaves scope, so each run starts from nothing.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root = folder.path().toStdString();
    // Writes a non-empty file so the source exists and can be read.
    const auto made = [&](const std::string &name) {
        std::ofstream(root / name) << "audio";
        return root / name;
    };
    struct Case
    {
        const char *name;
        cli::PlannedFile file;
        std::function<void(const std::filesystem::path &)> underTheName; // what to put at the result's name
        const char *action;
    };
    const auto nothing = [](const std::filesystem::path &) {};
    const auto folderThere = [](const std::filesystem::path &p) { std::filesystem::create_directory(p); };
    // Opening the stream creates a zero-length file at the name.
    const auto emptyFile = [](const std::filesystem::path &p) { std::ofstream{p}; };
    // Blocked is reported before the source is looked at, while an empty result is redone only
    // when the source can be read, else it is unreadable.
    const std::vector<Case> cases{
        {"no result", Planned(made("a.mp3"), root / "a.aac"), nothing, "convert"},
        {"no source", Planned(root / "gone.mp3", root / "gone.aac"), nothing, "unreadable"},
        {"a folder there", Planned(made("b.mp3"), root / "b.aac"), folderThere, "blocked"},
        // Blocked converts nothing, so the source is never read.
        {"a folder there, no source", Planned(root / "gone2.mp3", root / "gone2.aac"), folderThere, "blocked"},
        {"another spelling there", Planned(made("c.mp3"), root / "c.aac", root / "C.aac"), nothing, "blocked"},
        {"an empty file there", Planned(made("d.mp3"), root / "d.aac"), emptyFile, "redo"},
        {"an empty file there, no source", Planned(root / "gone3.mp3", root / "gone3.aac"), emptyFile, "unreadable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list looks at disk, so what stands at the result's name must be there before
        // ListLine is called.
        c.underTheName(c.file.destination);
        const std::string source = c.file.source.path.string();
        const std::string destination = c.file.destination.string();
        // The text line is the action, source and destination joined by tabs.
        EXPECT_EQ(cli::ListLine(c.file, {}, false), std::string(c.action) + '\t' + source + '\t' + destination);
        const QJsonObject object
            = QJsonDocument::fromJson(QByteArray::fromStdString(cli::ListLine(c.file, {}, true))).object();
        // keys() comes back sorted, so this also checks there are exactly three keys and no _bytes
        // fields for names that are valid UTF-8.
        EXPECT_EQ(object.keys(), QStringList({"action", "destination", "source"}));
        EXPECT_EQ(object["action"].toString().toStdString(), c.action);
        EXPECT_EQ(object["source"].toString().toStdString(), source);
        EXPECT_EQ(object["destination"].toString().toStdString(), destination);
    }
}

// The text line escapes what would break it; the JSON line gives names whole, and their bytes
// besides where they are not UTF-8.
TEST(ListLine, NamesThatWouldBreakALineOrAreNotUtf8)
{
    // Neither path exists, so the action is unreadable; tab and newline would split the line, so
    // the text form writes them as backslash escapes.
    const cli::PlannedFile tabbed = Planned("/in/a\tb\n.mp3", "/out/a\tb\n.aac");
    EXPECT_EQ(cli::ListLine(tabbed, {}, false), "unreadable\t/in/a\\tb\\n.mp3\t/out/a\\tb\\n.aac");
    const QJsonObject named
        = QJsonDocument::fromJson(QByteArray::fromStdString(cli::ListLine(tabbed, {}, true))).object();
    // JSON escapes them itself, so the name keeps its real tab and newline.
    EXPECT_EQ(named["source"].toString(), QStringLiteral("/in/a\tb\n.mp3"));

    // A lone byte that is not valid UTF-8 makes the name undecodable as text.
    const cli::PlannedFile latin1 = Planned("/in/caf\xe9.mp3", "/out/caf\xe9.aac");
    const QJsonObject object
        = QJsonDocument::fromJson(QByteArray::fromStdString(cli::ListLine(latin1, {}, true))).object();
    EXPECT_EQ(object.keys(), QStringList({"action", "destination", "destination_bytes", "source", "source_bytes"}));
    // The text field puts a replacement character where the byte was, so it alone cannot give the
    // name back.
    EXPECT_EQ(object["source"].toString(), QStringLiteral(u"/in/caf\ufffd.mp3"));
    // The _bytes fields carry the raw name as base64, which decodes to the exact bytes.
    EXPECT_EQ(QByteArray::fromBase64(object["source_bytes"].toString().toLatin1()), QByteArray("/in/caf\xe9.mp3"));
    EXPECT_EQ(QByteArray::fromBase64(object["destination_bytes"].toString().toLatin1()),
              QByteArray("/out/caf\xe9.aac"));
}

} // namespace
