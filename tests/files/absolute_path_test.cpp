// SPDX-License-Identifier: GPL-3.0-or-later
// The one absolute, normal form of a path that plans, publishing and folder checks compare by.
#include "platform/absolute_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AbsoluteNormalPath, ResolvesAgainstTheWorkingFolderAndDropsDotsAndTrailingSeparators)
{
    const std::filesystem::path here = std::filesystem::current_path();
    const struct
    {
        const char *given;
        std::filesystem::path expected;
    } cases[] = {
        {"music/./rock/../pop", here / "music/pop"},
        {"music/", here / "music"},
        {"/music//pop/", "/music/pop"},
        {"/a/b/../../c", "/c"},
        {"/", "/"},
        {".", here},
    };
    for (const auto &path : cases)
        EXPECT_EQ(platform::AbsoluteNormalPath(path.given), path.expected) << path.given;
}

} // namespace
