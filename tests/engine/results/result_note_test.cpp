// SPDX-License-Identifier: GPL-3.0-or-later
// The note a result carries of itself and its source: read back exactly as written, and nothing
// that differs from its form by a byte.
#include "engine/results/result_note.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultNote, ReadsBackWhatItWritesAndNothingElse)
{
    const engine::ResultNote note{900, 200, 4000, -5, std::string("1234 567")};
    const std::optional<engine::ResultNote> read = engine::ParseResultNote(engine::ResultNoteText(note));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->resultSize, 900u);
    EXPECT_EQ(read->sourceModifiedNs, -5);
    EXPECT_EQ(read->folderArt, std::optional<std::string>("1234 567"));
    EXPECT_EQ(engine::ParseResultNote("1 900 200 4000 100")->folderArt, std::nullopt);
    for (const char *other :
         {"", "2 900 200 4000 100", "1 900 200 4000", "1 900 200 4000 100 ", "1 0900 200 4000 100", "1 900 200 4000 x"})
        EXPECT_FALSE(engine::ParseResultNote(other)) << other;
}

} // namespace
