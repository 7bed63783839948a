// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/run_report.h"

#include <gtest/gtest.h>

namespace {
TEST(ClosingMessage, LongPathsAreShortenedInTheMiddleToFitALine)
{
    const QString longPath = QStringLiteral("/home/someone/Music/") + QString(200, u'x') + QStringLiteral("/song.mp3");
    // The report has a count of 2, one failed path with its reason, and a line width of 60.
    const QString message = ClosingMessage(2, {{longPath, QStringLiteral("not an MP3 file")}}, 60);
    // Lines are separated by '\r', and the fourth holds the failed path followed by its reason.
    const QStringList lines = message.split(u'\r');
    ASSERT_EQ(lines.size(), 4) << message.toStdString();
    // The text before ": " is the shown path: exactly 60 characters that keep the start and end of
    // the path, with an ellipsis (U+2026) in between.
    const QString shown = lines[3].section(QStringLiteral(": "), 0, 0);
    EXPECT_EQ(shown.size(), 60);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/someone/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/song.mp3"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(": not an MP3 file")));
    // A path that fits, and no limit, leave it whole.
    EXPECT_TRUE(ClosingMessage(1, {{longPath, QStringLiteral("x")}}).contains(longPath));
    EXPECT_EQ(ShortenedInTheMiddle(QStringLiteral("/a/b.mp3"), 60), QStringLiteral("/a/b.mp3"));
}
} // namespace
