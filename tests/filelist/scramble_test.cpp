// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/scramble.h"

#include <gtest/gtest.h>

namespace {
// Each code is cast to char, so codes above 127 are stored as their byte value.
QByteArray Bytes(std::initializer_list<int> codes)
{
    QByteArray bytes;
    for (int code : codes)
        bytes.append(static_cast<char>(code));
    return bytes;
}

TEST(Scramble, WrapsWithin1To255)
{
    // Key code 1 makes the boundaries easy to read.
    const QByteArray key = Bytes({1});
    // Scrambling adds the key byte with wrap-around inside 1..255 and never produces 0;
    // unscrambling subtracts it and maps 0 to 255.
    EXPECT_EQ(ScrambleBytes(Bytes({254}), key), Bytes({255})); // a sum of 255 stays
    EXPECT_EQ(ScrambleBytes(Bytes({255}), key), Bytes({1})); // 256 becomes 1
    EXPECT_EQ(UnscrambleBytes(Bytes({1}), key), Bytes({255})); // a difference of 0 becomes 255
    EXPECT_EQ(UnscrambleBytes(Bytes({2}), key), Bytes({1})); // 1 stays
    // Empty input gives empty output whatever the key.
    EXPECT_EQ(ScrambleBytes("", "quivenor"), QByteArray());
    EXPECT_EQ(UnscrambleBytes("", "quivenor"), QByteArray());
}

TEST(Scramble, KeyIsUsedCyclically)
{
    // The ninth character pairs with the key's first character again: 'a' + 'q' = 97 + 113.
    const QByteArray scrambled = ScrambleBytes("aaaaaaaaa", "quivenor");
    // The output is as long as the input, and the key has 8 characters, so index 8 reuses key[0].
    EXPECT_EQ(scrambled.size(), 9);
    EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), 210);
    EXPECT_EQ(scrambled[8], scrambled[0]);
    // Index 1 pairs with 'u', not 'q', so it must differ from index 0.
    EXPECT_NE(scrambled[1], scrambled[0]);
}

TEST(Scramble, EveryCodeRoundTripsAndNoZeroAppears)
{
    QByteArray all;
    for (int code = 1; code <= 255; ++code)
        all.append(static_cast<char>(code));
    for (int shift = 0; shift < 8; ++shift) {
        // Rotating the 255 non-zero codes by 0..7 places makes each code meet each of the 8 key
        // positions.
        const QByteArray plain = all.mid(shift) + all.left(shift);
        const QByteArray scrambled = ScrambleBytes(plain, "quivenor");
        EXPECT_FALSE(scrambled.contains('\0'));
        EXPECT_EQ(UnscrambleBytes(scrambled, "quivenor"), plain);
    }
}

TEST(Scramble, TextFormKeepsAnyPathAndHasNoLengthLimit)
{
    const QString path = QString::fromUtf8("/opt/Tallowmere/Samples/Bj\u00f6rk \u65e5\u672c.mp3|/a'b\"c$`d.mp3");
    const QString scrambled = ScrambleText(path, "quivenor");
    // The text form keeps each character in 1..255, so it has no zero, and it restores non-Latin
    // text and shell characters exactly.
    for (QChar c : scrambled)
        EXPECT_TRUE(c.unicode() >= 1 && c.unicode() <= 255);
    EXPECT_EQ(UnscrambleText(scrambled, "quivenor"), path);

    const QString longText(40000, QLatin1Char('x'));
    EXPECT_EQ(UnscrambleText(ScrambleText(longText, "quivenor"), "quivenor"), longText);
}
} // namespace
