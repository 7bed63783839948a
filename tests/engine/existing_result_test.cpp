// SPDX-License-Identifier: GPL-3.0-or-later
// The judgement of what stands under a result's name, made from one snapshot: trusted by the
// result's note, or left to a count of its audio; the walk over ADTS frames that counts it, on
// hand-made bytes; and the one rule for whether a count of frames is whole.
#include "engine/bitstream/aac_length_fit.h"
#include "engine/bitstream/adts_frame_walk.h"
#include "engine/results/existing_result.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::AacLengthFit;
using State = engine::ExistingResult::State;
using platform::EntryKind;
using platform::FileSnapshot;

// The same modifiedNs fills both time fields, and the first field is always 1, so snapshots differ
// only in inode, size and time.
FileSnapshot Snap(std::uint64_t size, std::int64_t modifiedNs, std::uint64_t inode = 1)
{
    return {1, inode, size, modifiedNs, modifiedNs};
}

// Source and Result differ in inode, size and time. Result's 200 s is later than Source's 100 s,
// so "after the result was made" has a fixed meaning below.
const FileSnapshot Source = Snap(4000, 100'000'000'000, 7);
const FileSnapshot Result = Snap(900, 200'000'000'000, 8);

// A regular file stands at the destination, and its entry and link target are both Result. A note
// is attached only when one is given.
engine::ResultSnapshot FileUnderName(std::optional<engine::ResultNote> note = std::nullopt)
{
    engine::ResultSnapshot snapshot;
    snapshot.destination = "/music/a.m4a";
    snapshot.source = Source;
    snapshot.result = {EntryKind::File, Result, Result};
    snapshot.note = std::move(note);
    return snapshot;
}

// The note records the result's size and time and the source's size and time, with no folder art,
// so it matches FileUnderName exactly when given Result and Source.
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
        // A case with no state expects JudgeSnapshot to return nothing, meaning the snapshot alone
        // can't decide and the audio must be counted.
        std::optional<State> state; // nothing: the audio must be counted
        const char *reason;
    };
    engine::ResultSnapshot missing = FileUnderName();
    missing.result = {};
    engine::ResultSnapshot folder = FileUnderName();
    folder.result.kind = EntryKind::Folder;
    engine::ResultSnapshot dangling = FileUnderName();
    // A dangling link keeps its own entry but has no target to judge.
    dangling.result = {EntryKind::Dangling, Result, std::nullopt};
    engine::ResultSnapshot fifo = FileUnderName();
    fifo.result.kind = EntryKind::Other;
    engine::ResultSnapshot empty = FileUnderName();
    // Only the target's size changes to zero, and its time stays that of Result.
    empty.result.target = Snap(0, Result.modifiedNs);
    engine::ResultSnapshot emptyNoted = empty;
    emptyNoted.note = NoteOf(*empty.result.target, Source);
    engine::ResultSnapshot sourceGone = FileUnderName(NoteOf(Result, Source));
    sourceGone.source.reset();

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
        // Stops the case if JudgeSnapshot decides where it should ask for a count, or the other
        // way round, before `judged` is dereferenced.
        ASSERT_EQ(judged.has_value(), c.state.has_value());
        if (!judged)
            continue;
        EXPECT_EQ(judged->state, *c.state);
        EXPECT_EQ(judged->reason, c.reason);
        // A missing result has no entry, so dereferencing it would read an empty optional.
        if (*c.state != State::Missing) {
            EXPECT_EQ(judged->entry, *c.snapshot.result.entry);
        }
    }
}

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
    // One nanosecond either side of Result's time decides whether the source changed after the
    // result was made.
    const std::int64_t before = Result.modifiedNs - 1;
    const std::int64_t after = Result.modifiedNs + 1;
    // The note still matches the result on both size and time but names a source of size 1 from
    // time 1, unlike the current source.
    const engine::ResultNote staleSource = NoteOf(Result, Snap(1, 1));
    // The note's result side no longer matches the result, so the note counts for nothing and only
    // the source's time is left to judge by.
    const engine::ResultNote staleResult = NoteOf(Snap(1, 1), Source);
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
        // Inode and size stay those of Source, and only the source's time changes from case to
        // case.
        snapshot.source = Snap(Source.size, c.sourceModifiedNs, Source.inode);
        const engine::ExistingResult judged = engine::JudgeCountedResult(snapshot, c.count);
        EXPECT_EQ(judged.state, c.state);
        EXPECT_EQ(judged.reason, c.reason);
        EXPECT_EQ(judged.entry, Result);
    }
}

TEST(ResultNote, ReadsBackWhatItWritesAndNothingElse)
{
    // The source time is negative and the art text holds a space, so the round trip must keep a
    // signed number and a text that contains a space.
    const engine::ResultNote note{900, 200, 4000, -5, std::string("1234 567")};
    const std::optional<engine::ResultNote> read = engine::ParseResultNote(engine::ResultNoteText(note));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->resultSize, 900u);
    EXPECT_EQ(read->sourceModifiedNs, -5);
    EXPECT_EQ(read->folderArt, std::optional<std::string>("1234 567"));
    // Five fields with no sixth give a note with no folder art, rather than a rejected one.
    EXPECT_EQ(engine::ParseResultNote("1 900 200 4000 100")->folderArt, std::nullopt);
    // Each is refused: an empty text, a first field other than 1, a missing field, a trailing
    // space, a leading zero, and a field that isn't a number.
    for (const char *other :
         {"", "2 900 200 4000 100", "1 900 200 4000", "1 900 200 4000 100 ", "1 0900 200 4000 100", "1 900 200 4000 x"})
        EXPECT_FALSE(engine::ParseResultNote(other)) << other;
}

TEST(FolderArtNote, NamesThePictureOrNone)
{
    engine::ResultSnapshot snapshot = FileUnderName(NoteOf(Result, Source));
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), std::nullopt); // the note says nothing of art
    snapshot.note->folderArt = engine::FolderArtText(Snap(50, 60));
    // Inode 99 differs from the inode 1 the text was made from, yet the answer is true, so only
    // the picture's size and time decide.
    snapshot.folderArt = Snap(50, 60, 99);
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), true);
    snapshot.folderArt = Snap(50, 61);
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), false);
    snapshot.folderArt.reset();
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), false);
    // "none" matches when there is no picture, just as a recorded picture matches when it is
    // present.
    snapshot.note->folderArt = "none";
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), true);
    // Once the note's result size no longer matches, the note is stale and can say nothing about
    // art.
    snapshot.note->resultSize += 1; // stale: the result changed since
    EXPECT_EQ(engine::ResultMadeWithFolderArt(snapshot), std::nullopt);
}

TEST(FitOfAacFrames, AllowsTheCountsSlackAndTheEncodersPrimingAndPadding)
{
    struct Case
    {
        std::int64_t frames;
        double expected;
        AacLengthFit fit;
    };
    // For 100 expected frames, 98 to 104 count as whole. Raising the expectation to 100.1 admits
    // 105 but not 106, and raising it to 100.9 drops 98 and keeps 99. Zero frames fits 2.0.
    const std::vector<Case> cases{
        {98, 100.0, AacLengthFit::Whole},  {97, 100.0, AacLengthFit::Short},  {97, 100.9, AacLengthFit::Short},
        {98, 100.9, AacLengthFit::Short},  {104, 100.0, AacLengthFit::Whole}, {105, 100.0, AacLengthFit::Long},
        {105, 100.1, AacLengthFit::Whole}, {106, 100.1, AacLengthFit::Long},  {99, 100.9, AacLengthFit::Whole},
        {0, 2.0, AacLengthFit::Whole},
    };
    for (const Case &c : cases)
        EXPECT_EQ(engine::FitOfAacFrames(c.frames, c.expected), c.fit) << c.frames << " for " << c.expected;
    // 2 s at 44.1 kHz is 88200 samples, and at 1024 samples per frame that is about 86.13 frames,
    // kept as a fraction.
    EXPECT_DOUBLE_EQ(engine::AacFramesIn(2.0, 44100), 2.0 * 44100 / 1024);
}

// One ADTS frame of `length` bytes at sample-rate index `rateIndex` (4: 44.1 kHz) holding `blocks` blocks.
std::vector<unsigned char> AdtsFrame(std::size_t length, int rateIndex = 4, int blocks = 1)
{
    // Every byte after the 7-byte header is 0x21, a payload the walk reads only as frame length.
    std::vector<unsigned char> frame(length, 0x21);
    frame[0] = 0xFF;
    // 0xFFF syncword, MPEG-4, and protection absent, so the header is 7 bytes with no CRC.
    frame[1] = 0xF1;
    // Profile bits 01 (AAC LC), with the sampling-rate index in bits 2 to 5.
    frame[2] = static_cast<unsigned char>((1 << 6) | (rateIndex << 2));
    // Channel configuration 2, then the top two bits of the 13-bit frame length, which counts the
    // header too.
    frame[3] = static_cast<unsigned char>((2 << 6) | ((length >> 11) & 0x03));
    frame[4] = static_cast<unsigned char>((length >> 3) & 0xFF);
    // The last three length bits, then buffer fullness all ones, which carries on into the next
    // byte.
    frame[5] = static_cast<unsigned char>(((length & 0x07) << 5) | 0x1F);
    // The low two bits hold the number of raw data blocks minus one, so 1 to 4 blocks fit.
    frame[6] = static_cast<unsigned char>(0xFC | (blocks - 1));
    return frame;
}

std::optional<engine::AdtsFrameCount> Walk(const std::vector<unsigned char> &bytes)
{
    // The reader copies what lies at `offset`, returns 0 at or past the end, and returns fewer
    // bytes when a read runs past the end.
    return engine::CountAdtsFrames(bytes.size(), [&bytes](std::uint64_t offset, void *data, std::size_t count) {
        if (offset >= bytes.size())
            return std::int64_t(0);
        const std::size_t n = std::min(count, bytes.size() - offset);
        std::memcpy(data, bytes.data() + offset, n);
        return std::int64_t(n);
    });
}

std::vector<unsigned char> Join(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> joined;
    for (const std::vector<unsigned char> &part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

TEST(CountAdtsFrames, CountsOnlyFramesOfOneRateThatFillTheFile)
{
    const std::vector<unsigned char> frame = AdtsFrame(20);
    const std::vector<unsigned char> stream = Join({frame, AdtsFrame(30, 4, 2), frame});
    const std::optional<engine::AdtsFrameCount> whole = Walk(stream);
    ASSERT_TRUE(whole);
    // The middle frame holds two blocks, so the count is 1 + 2 + 1 = 4.
    EXPECT_EQ(whole->frames, 4); // blocks, not headers
    EXPECT_EQ(whole->sampleRate, 44100);

    // An ID3v2 tag of 10 + 5 bytes before the frames, as a tagged raw AAC result carries.
    const std::vector<unsigned char> id3{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0};
    const std::optional<engine::AdtsFrameCount> tagged = Walk(Join({id3, stream}));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->frames, 4);

    // Each is refused whole: counting the frames before the fault would call a damaged file long enough.
    std::vector<unsigned char> cut = stream;
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(Walk(cut)) << "last frame cut short";
    EXPECT_FALSE(Walk(Join({stream, {0, 0, 0}}))) << "bytes after the last frame";
    // Index 3 is 48 kHz, unlike the 44.1 kHz of index 4, so the second frame changes the rate.
    EXPECT_FALSE(Walk(Join({frame, AdtsFrame(20, 3)}))) << "a change of sample rate";
    EXPECT_FALSE(Walk({})) << "no frame";
    EXPECT_FALSE(Walk(id3)) << "a tag and no frame";
}

} // namespace
