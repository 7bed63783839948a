// SPDX-License-Identifier: GPL-3.0-or-later
// The judgement of what stands under a result's name, made from one snapshot: trusted by the
// result's note, or left to a count of its audio; and whether the note says the result was made
// with the folder art that is there now.
#include "engine/results/existing_result.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::AacLengthFit;
using State = engine::ExistingResult::State;
using platform::EntryKind;
using platform::FileSnapshot;

// The first field is always 1, and the same time fills both time fields, so two snapshots differ
// only by size, time and inode.
FileSnapshot Snap(std::uint64_t size, std::int64_t modifiedNs, std::uint64_t inode = 1)
{
    return {1, inode, size, modifiedNs, modifiedNs};
}

// Inodes 7 and 8 keep the two files apart. At 100 s and 200 s, the result is newer than its
// source.
const FileSnapshot Source = Snap(4000, 100'000'000'000, 7);
const FileSnapshot Result = Snap(900, 200'000'000'000, 8);

// A regular file stands under the name, and both the name's entry and the target it leads to equal
// Result.
engine::ResultSnapshot FileUnderName(std::optional<engine::ResultNote> note = std::nullopt)
{
    engine::ResultSnapshot snapshot;
    snapshot.destination = "/music/a.m4a";
    snapshot.source = Source;
    snapshot.result = {EntryKind::File, Result, Result};
    snapshot.note = std::move(note);
    return snapshot;
}

// The note matches `result` and `source` exactly by size and modification time, and says nothing
// of folder art.
engine::ResultNote NoteOf(const FileSnapshot &result, const FileSnapshot &source)
{
    return {result.size, result.modifiedNs, source.size, source.modifiedNs, std::nullopt};
}

TEST(JudgeSnapshot, DecidesWithoutAudioOrAsksForACount)
{
    struct Case
    {
        const char *name;
        engine::ResultSnapshot snapshot;
        std::optional<State> state; // nothing: the audio must be counted
        const char *reason;
    };
    // The missing case clears the result to its defaults. The folder, dangling and fifo cases
    // change only the kind, and dangling also loses its target.
    engine::ResultSnapshot missing = FileUnderName();
    missing.result = {};
    engine::ResultSnapshot folder = FileUnderName();
    folder.result.kind = EntryKind::Folder;
    engine::ResultSnapshot dangling = FileUnderName();
    dangling.result = {EntryKind::Dangling, Result, std::nullopt};
    engine::ResultSnapshot fifo = FileUnderName();
    fifo.result.kind = EntryKind::Other;
    // Only the target shrinks to 0 bytes while the entry keeps Result, so emptiness is judged by
    // what the name leads to. The note in emptyNoted records that 0-byte target, so it matches.
    engine::ResultSnapshot empty = FileUnderName();
    empty.result.target = Snap(0, Result.modifiedNs);
    engine::ResultSnapshot emptyNoted = empty;
    emptyNoted.note = NoteOf(*empty.result.target, Source);
    // The note matches both files, but with no source there is nothing to check the note's source
    // half against.
    engine::ResultSnapshot sourceGone = FileUnderName(NoteOf(Result, Source));
    sourceGone.source.reset();

    // A case with no state expects JudgeSnapshot to return nothing, meaning the audio must be
    // counted. Here that holds for a missing note, for a note whose source or result size is off
    // by one byte, and for a vanished source.
    const std::vector<Case> cases{
        {"nothing under the name", missing, State::Missing, ""},
        {"a folder", folder, State::InTheWay, "a folder is in the way: '/music/a.m4a'"},
        {"a link to nothing", dangling, State::NotWhole, "a link to nothing"},
        {"a FIFO", fifo, State::NotWhole, "not a file"},
        {"noted, matching", FileUnderName(NoteOf(Result, Source)), State::Whole, ""},
        // A noted empty result was checked whole as it is; only an unnoted one is plainly not.
        {"noted empty result", emptyNoted, State::Whole, ""},
        {"empty, no note", empty, State::NotWhole, "empty"},
        {"no note", FileUnderName(), std::nullopt, ""},
        {"source changed after", FileUnderName(NoteOf(Result, Snap(4001, Source.modifiedNs))), std::nullopt, ""},
        {"result changed after its note", FileUnderName(NoteOf(Snap(901, Result.modifiedNs), Source)), std::nullopt,
         ""},
        {"source gone", sourceGone, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<engine::ExistingResult> judged = engine::JudgeSnapshot(c.snapshot);
        // This is fatal for the case when judging and counting disagree, because the checks below
        // dereference c.state.
        ASSERT_EQ(judged.has_value(), c.state.has_value());
        if (!judged)
            continue;
        EXPECT_EQ(judged->state, *c.state);
        EXPECT_EQ(judged->reason, c.reason);
        // A missing result has no entry to compare. Every other judgement carries the name's own
        // entry, not its target.
        if (*c.state != State::Missing) {
            EXPECT_EQ(judged->entry, *c.snapshot.result.entry);
        }
    }
}

// The result's audio has been counted. When it does not fit its source, it is Outdated if the
// source is newer or the note names another source, and NotWhole otherwise.
TEST(JudgeCountedResult, AnUnfitResultIsOutdatedOnlyWhenItsSourceChangedAfter)
{
    struct Case
    {
        const char *name;
        engine::AudioCount count;
        std::optional<engine::ResultNote> note;
        std::int64_t sourceModifiedNs;
        State state;
        const char *reason;
    };
    // These times sit one nanosecond either side of the result's time.
    const std::int64_t before = Result.modifiedNs - 1;
    const std::int64_t after = Result.modifiedNs + 1;
    // staleSource still matches Result but names a 1-byte source. staleResult names the current
    // source but no longer matches Result.
    const engine::ResultNote staleSource = NoteOf(Result, Snap(1, 1));
    const engine::ResultNote staleResult = NoteOf(Snap(1, 1), Source);
    // When the first count field is false, the file is judged not AAC. When the fit cannot be
    // known, the result counts as Whole.
    const std::vector<Case> cases{
        {"no AAC", {false, std::nullopt}, std::nullopt, before, State::NotWhole, "not an AAC file"},
        {"fits", {true, AacLengthFit::Whole}, std::nullopt, after, State::Whole, ""},
        {"source cannot be counted", {true, std::nullopt}, std::nullopt, after, State::Whole, ""},
        {"short, source older",
         {true, AacLengthFit::Short},
         std::nullopt,
         before,
         State::NotWhole,
         "shorter than its source"},
        {"long, source older",
         {true, AacLengthFit::Long},
         std::nullopt,
         before,
         State::NotWhole,
         "longer than its source"},
        {"short, source newer",
         {true, AacLengthFit::Short},
         std::nullopt,
         after,
         State::Outdated,
         "its source changed after it was made"},
        // The note still holds for the result, so the source it names was replaced, even by an older file.
        {"short, noted another source",
         {true, AacLengthFit::Short},
         staleSource,
         before,
         State::Outdated,
         "its source changed after it was made"},
        {"short, note stale for the result",
         {true, AacLengthFit::Short},
         staleResult,
         before,
         State::NotWhole,
         "shorter than its source"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine::ResultSnapshot snapshot = FileUnderName(c.note);
        // The source keeps its size and inode and differs only by the case's time, so only that
        // time and the note decide between Outdated and NotWhole.
        snapshot.source = Snap(Source.size, c.sourceModifiedNs, Source.inode);
        const engine::ExistingResult judged = engine::JudgeCountedResult(snapshot, c.count);
        EXPECT_EQ(judged.state, c.state);
        EXPECT_EQ(judged.reason, c.reason);
        // In every case, the judged entry is Result.
        EXPECT_EQ(judged.entry, Result);
    }
}

TEST(FolderArtNote, NamesThePictureOrNone)
{
    // The note matches both files, so only its folderArt field and the art now in the folder
    // decide.
    engine::ResultSnapshot snapshot = FileUnderName(NoteOf(Result, Source));
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), std::nullopt); // the note says nothing of art
    snapshot.note->folderArt = engine::FolderArtText(Snap(50, 60));
    // The art now has inode 99 but the noted size and time, and it still counts as the same
    // picture.
    snapshot.folderArt = Snap(50, 60, 99);
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), true);
    // Art one nanosecond newer than noted is not what the result was made with.
    snapshot.folderArt = Snap(50, 61);
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), false);
    // With no art in the folder, a note naming a picture no longer holds.
    snapshot.folderArt.reset();
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), false);
    // "none" agrees with a folder that has no art.
    snapshot.note->folderArt = "none";
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), true);
    snapshot.note->resultSize += 1; // stale: the result changed since
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), std::nullopt);
}

} // namespace
