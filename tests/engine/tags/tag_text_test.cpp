// SPDX-License-Identifier: GPL-3.0-or-later
// Text made valid UTF-8: what counts as valid, and what replacing, Latin-1 and UTF-16 reading produce.
#include "engine/tags/tag_text.h"

#include <gtest/gtest.h>

namespace {

// Every case is checked three ways: validity matches whether replacing changes anything, replacing
// gives the expected bytes, and the replaced text is always valid.
TEST(TagText, InvalidBytesAreReplacedAndValidTextKept)
{
    // Bytes that cannot start or continue a sequence are replaced one by one: the overlong pair in
    // "a\xC0\xAF" gives two replacement characters, and the three-byte surrogate gives three.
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
        // Valid input must be exactly the case in which replacing leaves it as it was.
        EXPECT_EQ(engine::IsValidUtf8(c.in), c.in == c.replaced);
        EXPECT_EQ(engine::ReplaceInvalidUtf8(c.in), c.replaced);
        // Whatever the input, the output of replacing must itself pass the check.
        EXPECT_TRUE(engine::IsValidUtf8(engine::ReplaceInvalidUtf8(c.in)));
    }
}

// With no mark the order defaults to little-endian unless the text plainly reads as big-endian. A
// trailing odd zero byte is dropped without mending, but an odd byte of any other value becomes a
// replacement character and sets mended, as do lone surrogates.
TEST(TagText, Utf16BecomesUtf8InTheOrderItsMarkOrItsTextGives)
{
    const struct
    {
        const char *name;
        std::string in;
        std::string out;
        bool mended;
    } cases[] = {
        {"little-endian mark", std::string("\xFF\xFET\0i\0", 6), "Ti", false},
        {"big-endian mark", std::string("\xFE\xFF\0T\0i", 6), "Ti", false},
        {"no mark: little-endian", std::string("C\0a\0f\0\xE9\0", 8), "Caf\xC3\xA9", false},
        {"no mark, plainly big-endian", std::string("\0C\0a\0f\0\xE9", 8), "Caf\xC3\xA9", false},
        {"no mark: Cyrillic", std::string("\x1C\x04\x38\x04\x40\x04", 6), "\xD0\x9C\xD0\xB8\xD1\x80", false},
        // U+4E00 and U+5F00 swapped would read "N" and "_"; one of two units is not plainly ASCII.
        {"no mark: CJK whose bytes look like ASCII", std::string("\0\x4E", 2), "\xE4\xB8\x80", false},
        {"no mark: CJK, one of two like ASCII", std::string("\0\x5F\xCB\x59", 4), "\xE5\xBC\x80\xE5\xA7\x8B", false},
        {"surrogate pair", std::string("\x3C\xD8\xB5\xDF", 4), "\xF0\x9F\x8E\xB5", false},
        {"lone high surrogate",
         std::string("\x3C\xD8"
                     "A\0",
                     4),
         "\xEF\xBF\xBD"
         "A",
         true},
        {"lone low surrogate", std::string("\xB5\xDF", 2), "\xEF\xBF\xBD", true},
        {"odd zero byte at the end", std::string("A\0B\0\0", 5), "AB", false},
        {"odd byte at the end", std::string("A\0B", 3), "A\xEF\xBF\xBD", true},
        {"mark only", std::string("\xFF\xFE", 2), "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts false, so the cases expecting false catch a call that sets it when nothing was
        // replaced.
        bool mended = false;
        EXPECT_EQ(engine::Utf16ToUtf8(c.in, mended), c.out);
        EXPECT_EQ(mended, c.mended);
    }
}

TEST(TagText, Latin1BecomesUtf8)
{
    // Each byte of 0x80 and above becomes two UTF-8 bytes, so these 8 bytes, three of them high,
    // become 11.
    EXPECT_EQ(engine::Latin1ToUtf8("Bj\xF6rk \xA9\xFF"), "Bj\xC3\xB6rk \xC2\xA9\xC3\xBF");
}

} // namespace
