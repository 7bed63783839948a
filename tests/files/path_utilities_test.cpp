// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/path_utilities.h"

#include <gtest/gtest.h>

namespace {
// One table row: which function to call, its input, and the expected result.
struct PathCase
{
    const char *function;
    const char *input;
    const char *expected;
};

QString Apply(const PathCase &c, PathStyle style)
{
    const QString in = QString::fromUtf8(c.input);
    const QString f = QString::fromLatin1(c.function);
    // Any other name falls through to NormalizePath; StripExtension is the only function here that
    // takes no style.
    if (f == "GetFolderPart")
        return GetFolderPart(in, style);
    if (f == "GetFileNamePart")
        return GetFileNamePart(in, style);
    if (f == "StripExtension")
        return StripExtension(in);
    return NormalizePath(in, style);
}

TEST(PathUtilities, WindowsExamples)
{
    // GetFolderPart keeps the trailing separator. StripExtension cuts at the last dot anywhere in
    // the path, even inside a folder name ("C:\my.dir\song" becomes "C:\my"), and a name that is
    // only an extension stays. NormalizePath turns each pair of separators into one: four become
    // two and three become two. A leading pair stays, four leading ones become two, and a single
    // leading "\" becomes "\\".
    const PathCase table[] = {
        {"GetFolderPart", R"(C:\a\b.mp3)", R"(C:\a\)"},
        {"GetFolderPart", "song.mp3", ""},
        {"GetFileNamePart", R"(C:\a\b.mp3)", "b.mp3"},
        {"GetFileNamePart", "song.mp3", "song.mp3"},
        {"GetFileNamePart", R"(C:\a\)", ""},
        {"StripExtension", R"(C:\a\b.c.mp3)", R"(C:\a\b.c)"},
        {"StripExtension", R"(C:\my.dir\song)", R"(C:\my)"},
        {"StripExtension", ".mp3", ".mp3"},
        {"StripExtension", "", ""},
        {"NormalizePath", R"(C:\a\\b)", R"(C:\a\b)"},
        {"NormalizePath", R"(C:\a\\\\b)", R"(C:\a\\b)"},
        {"NormalizePath", R"(C:\a\\\b)", R"(C:\a\\b)"},
        {"NormalizePath", R"(C:\Out\song.aac)", R"(C:\Out\song.aac)"},
        {"NormalizePath", R"(\\server\\share\a.mp3)", R"(\\server\share\a.mp3)"},
        {"NormalizePath", R"(\\\\server\share)", R"(\\server\share)"},
        {"NormalizePath", R"(\a\b)", R"(\\a\b)"},
        {"NormalizePath", R"(\)", R"(\\)"},
        {"NormalizePath", "", ""},
    };
    for (const PathCase &c : table)
        EXPECT_EQ(Apply(c, PathStyle::Windows), QString::fromUtf8(c.expected)) << c.function << " " << c.input;
}

TEST(PathUtilities, PosixCounterparts)
{
    // On POSIX, inner runs halve the same way ("////" becomes "//"), but any run of leading
    // separators becomes one "/". Relative and non-ASCII paths follow the same rule.
    const PathCase table[] = {
        {"GetFolderPart", "/c/a/b.mp3", "/c/a/"},
        {"GetFolderPart", "song.mp3", ""},
        {"GetFileNamePart", "/c/a/b.mp3", "b.mp3"},
        {"GetFileNamePart", "song.mp3", "song.mp3"},
        {"GetFileNamePart", "/c/a/", ""},
        {"StripExtension", "/c/a/b.c.mp3", "/c/a/b.c"},
        {"StripExtension", "/c/my.dir/song", "/c/my"},
        {"StripExtension", ".mp3", ".mp3"},
        {"NormalizePath", "/c/a//b", "/c/a/b"},
        {"NormalizePath", "/c/a////b", "/c/a//b"},
        {"NormalizePath", "/c/Out/song.aac", "/c/Out/song.aac"},
        {"NormalizePath", "//server//share/a.mp3", "/server/share/a.mp3"},
        {"NormalizePath", "////server/share", "/server/share"},
        {"NormalizePath", "/a/b", "/a/b"},
        {"NormalizePath", "/", "/"},
        {"NormalizePath", "", ""},
        {"NormalizePath", "relative//x", "relative/x"},
        {"NormalizePath", "/ünï//cödé", "/ünï/cödé"},
    };
    for (const PathCase &c : table)
        EXPECT_EQ(Apply(c, PathStyle::Posix), QString::fromUtf8(c.expected)) << c.function << " " << c.input;
}

TEST(PathUtilities, LeadingTildeIsTheHomeFolder)
{
    // "~" is expanded only at the very start and only when it stands alone or is followed by a
    // separator. "~other", a leading space and an empty home all leave the path unchanged. A home
    // ending in "/" is not doubled, and a home of "/" gives "/out".
    const struct
    {
        const char *path;
        const char *home;
        const char *expected;
    } table[] = {
        {"~/Desktop/", "/home/x", "/home/x/Desktop/"},
        {"~", "/home/x", "/home/x"},
        {"~/", "/home/x", "/home/x/"},
        {"~/Desktop", "/home/x/", "/home/x/Desktop"},
        {"~/out", "/", "/out"},
        {"~other/Desktop", "/home/x", "~other/Desktop"},
        {"/music/~/a", "/home/x", "/music/~/a"},
        {" ~/a", "/home/x", " ~/a"},
        {"~/a", "", "~/a"},
        {"", "/home/x", ""},
    };
    for (const auto &c : table)
        EXPECT_EQ(ExpandHomeFolder(QString::fromUtf8(c.path), QString::fromUtf8(c.home), PathStyle::Posix),
                  QString::fromUtf8(c.expected))
            << c.path << " with home " << c.home;
    EXPECT_EQ(ExpandHomeFolder(R"(~\Music)", R"(C:\Users\x)", PathStyle::Windows), R"(C:\Users\x\Music)");
}
} // namespace
