// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule both front ends compare names by where the file system ignores letter case: its
// table against Qt's simple case folding for every code point, and UTF-8 text folded whole.
#include "platform/case_folding.h"

#include <QChar>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CaseFolding, EveryCodePointFoldsAsQtFoldsIt)
{
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t expected = QChar::toCaseFolded(c);
        if (platform::CaseFolded(c) != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << unsigned(c) << " folds to U+" << unsigned(platform::CaseFolded(c))
                          << ", not U+" << unsigned(expected);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(CaseFolding, TextFoldsCharacterByCharacterAndKeepsBytesThatAreNoUtf8)
{
    const struct
    {
        const char *text;
        std::string folded;
    } cases[] = {
        {"Song.AAC", "song.aac"},
        {"Ä.mp3", "ä.mp3"},
        {"ЁЛКА", "ёлка"},
        // Folding changes how many bytes a character takes: KELVIN SIGN (3 bytes) is "k".
        {"\u212A.mp3", "k.mp3"},
        // Simple folding: one character for one, so "ẞ" is "ß" and "ß" stays, never "ss".
        {"STRAẞE", "straße"},
        {"\U0001040E", "\U00010436"}, // DESERET CAPITAL LETTER, four bytes
        // Bytes that are no UTF-8 stay, and the letters after them fold: a lone lead byte, a stray
        // continuation byte, an overlong "/", an encoded surrogate, a code point past U+10FFFF.
        {"\xC3Z", "\xC3z"},
        {"\x80Z", "\x80z"},
        {"\xC0\xAFZ", "\xC0\xAFz"},
        {"\xED\xA0\x80Z", "\xED\xA0\x80z"},
        {"\xF4\x90\x80\x80Z", "\xF4\x90\x80\x80z"},
        {"Z\xC3", "z\xC3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::CaseFolded(c.text), c.folded);
    }
}

} // namespace
