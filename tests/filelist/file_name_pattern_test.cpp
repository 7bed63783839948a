// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/file_name_pattern.h"

#include <gtest/gtest.h>

namespace {
// Windows rules: *.* matches names without any dot, case is ignored beyond ASCII (ÄÖ* matches
// äöü.mp3), song.* matches song itself, and an empty pattern matches only an empty name.
TEST(FileNamePattern, WindowsWildcards)
{
    struct Case
    {
        const char *pattern;
        const char *name;
        bool matches;
    };
    const Case table[] = {
        {"*.*", "noext", true},
        {"*.*", ".hidden", true},
        {"*", "a.b.c", true},
        {"*.mp3", "song.mp3", true},
        {"*.mp3", "SONG.Mp3", true},
        {"*.MP3", "song.mp3", true},
        {"*.mp3", ".mp3", true},
        {"*.mp3", "song.mp3x", false},
        {"*.mp3", "mp3", false},
        {"*.mp3", "song.mp3.wav", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"song.*", "song", true},
        {"song.*", "song.aac", true},
        {"song.*", "songs", false},
        {"*a.*", "x.a", false},
        {"ÄÖ*", "äöü.mp3", true},
        {"", "", true},
        {"", "a", false},
    };
    // Both strings come from UTF-8 literals, so the non-ASCII case reaches the matcher as the
    // intended characters.
    for (const Case &c : table)
        EXPECT_EQ(FileNamePattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)), c.matches)
            << c.pattern << " " << c.name;
}
} // namespace
