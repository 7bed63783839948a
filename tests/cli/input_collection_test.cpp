// SPDX-License-Identifier: GPL-3.0-or-later
// Which files the walk takes: a file reached through a link or named again is taken once, while
// hard links are files of their own.
#include "cli/input_collection.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

class InputCollection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path()
            / ("tallowmere-input-collection-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "music" / "album");
        std::ofstream(root_ / "music" / "album" / "a.mp3") << "a";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::vector<std::string> TakenNames(const cli::CollectedInputs &inputs) const
    {
        std::vector<std::string> names;
        for (const cli::SourceFile &file : inputs.files)
            names.push_back(file.path.lexically_relative(root_).string());
        return names;
    }

    fs::path root_;
};

TEST_F(InputCollection, AFileLinkedInTheWalkIsTakenOnceUnderItsFirstName)
{
    fs::create_symlink(root_ / "music" / "album" / "a.mp3", root_ / "music" / "album" / "z.mp3");
    fs::create_directory_symlink(root_ / "music" / "album", root_ / "music" / "b link");
    const cli::CollectedInputs inputs = cli::CollectInputs({(root_ / "music").string()}, {"mp3"});
    EXPECT_EQ(TakenNames(inputs), std::vector<std::string>{"music/album/a.mp3"});
    EXPECT_TRUE(inputs.sameFiles.empty());
}

TEST_F(InputCollection, AFileNamedAgainIsSaidToBeConvertedOnce)
{
    const fs::path file = root_ / "music" / "album" / "a.mp3";
    const cli::CollectedInputs inputs = cli::CollectInputs(
        {(root_ / "music").string(), (root_ / "music" / "album" / ".." / "album" / "a.mp3").string()}, {"mp3"});
    EXPECT_EQ(TakenNames(inputs), std::vector<std::string>{"music/album/a.mp3"});
    ASSERT_EQ(inputs.sameFiles.size(), 1u);
    EXPECT_NE(inputs.sameFiles[0].find(file.string()), std::string::npos) << inputs.sameFiles[0];
}

TEST_F(InputCollection, HardLinksAreFilesOfTheirOwn)
{
    fs::create_hard_link(root_ / "music" / "album" / "a.mp3", root_ / "music" / "album" / "b.mp3");
    fs::create_directories(root_ / "music" / "other");
    fs::create_hard_link(root_ / "music" / "album" / "a.mp3", root_ / "music" / "other" / "a.mp3");
    const cli::CollectedInputs inputs = cli::CollectInputs({(root_ / "music").string()}, {"mp3"});
    EXPECT_EQ(TakenNames(inputs),
              (std::vector<std::string>{"music/album/a.mp3", "music/album/b.mp3", "music/other/a.mp3"}));
}

} // namespace
