// SPDX-License-Identifier: GPL-3.0-or-later
// The run's record of published results recognises one under another spelling of its name
// exactly where a file system that ignores letter case would take the two names for one.
#include "engine/results/result_publishing.h"

#include <gtest/gtest.h>

namespace {

TEST(PublishedResults, ANameSpeltInOtherLettersIsTheSameResultByUnicodeFolding)
{
    // exFAT through FUSE gives each spelling its own inode: size and times tell the file.
    const platform::FileSnapshot published{1, 100, 4096, 1000, 2000};
    const platform::FileSnapshot sameFileOtherInode{1, 101, 4096, 1000, 2000};
    const struct
    {
        const char *published;
        const char *found;
        bool same;
    } cases[] = {
        {"/stick/out/Song.aac", "/stick/out/song.aac", true}, {"/stick/out/Ä.aac", "/stick/out/ä.aac", true},
        {"/stick/out/ЁЛКА.aac", "/stick/out/ёлка.aac", true}, {"/stick/out/Ä.aac", "/stick/out/a.aac", false},
        {"/stick/out/Ä.aac", "/stick/other/ä.aac", false},
    };
    for (const auto &names : cases) {
        engine::PublishedResults results;
        results.add(names.published, published);
        EXPECT_EQ(results.contains(names.found, sameFileOtherInode), names.same)
            << names.published << " / " << names.found;
    }
}

} // namespace
