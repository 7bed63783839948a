// SPDX-License-Identifier: GPL-3.0-or-later
// Text made valid UTF-8: what counts as valid, and what replacing and Latin-1 reading produce.
#include "engine/tag_text.h"

#include <gtest/gtest.h>

namespace {

// Every invalid byte becomes its own U+FFFD (EF BF BD). The overlong C0 AF gives two, F4 90 80 80
// past U+10FFFF gives four, and a sequence cut short at the end is replaced byte by byte.
TEST(TagText, InvalidBytesAreReplacedAndValidTextKept)
{
    const struct
    {
        const char *name;
        std::string in;
        std::string replaced; // ReplaceInvalidUtf8; equal to `in` when it is valid
    } cases[] = {
        {"ASCII", "Title 1", "Title 1"},
        {"two to four bytes", "Caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5"},
        {"Latin-1 byte", "Caf\xE9", "Caf\xEF\xBF\xBD"},
        {"overlong slash", "a\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong three bytes", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut short at the end", "ab\xE6\x97", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case counts as valid exactly when replacing leaves it unchanged.
        EXPECT_EQ(engine::IsValidUtf8(c.in), c.in == c.replaced);
        EXPECT_EQ(engine::ReplaceInvalidUtf8(c.in), c.replaced);
        // Whatever goes in, the replaced text must be valid.
        EXPECT_TRUE(engine::IsValidUtf8(engine::ReplaceInvalidUtf8(c.in)));
    }
}

TEST(TagText, Latin1BecomesUtf8)
{
    // Each byte from 0x80 upward becomes two bytes: F6 gives C3 B6, A9 gives C2 A9, and FF gives
    // C3 BF.
    EXPECT_EQ(engine::Latin1ToUtf8("Bj\xF6rk \xA9\xFF"), "Bj\xC3\xB6rk \xC2\xA9\xC3\xBF");
}

} // namespace
