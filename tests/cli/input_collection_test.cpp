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
        // The folder name joins the run's random seed and the test's name, and anything left under
        // it is removed first, so each test starts from the same tree.
        root_ = fs::temp_directory_path()
            / ("tallowmere-input-collection-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "music" / "album");
        std::ofstream(root_ / "music" / "album" / "a.mp3") << "a";
    }
    void TearDown() override { fs::remove_all(root_); }

    // The taken sources' paths below the root, in the order the walk took them.
    std::vector<std::string> TakenNames(const cli::CollectedInputs &inputs) const
    {
        std::vector<std::string> names;
        for (const cli::SourceFile &file : inputs.files)
            names.push_back(file.path.lexically_relative(root_).string());
        return names;
    }

    fs::path root_;
};

// Two file links and two folder links, named to sort both before and after the real names, all
// lead back to a.mp3; the walk takes it once under its own path and notes no repeat, and the
// playlist is listed once.
TEST_F(InputCollection, AFileLinkedInTheWalkIsTakenOnceUnderItsOwnPathWhereverTheLinkSorts)
{
    // Links named to sort before the real names and after them, to a file and to its folder.
    fs::create_symlink(root_ / "music" / "album" / "a.mp3", root_ / "music" / "album" / "0.mp3");
    fs::create_symlink(root_ / "music" / "album" / "a.mp3", root_ / "music" / "album" / "z.mp3");
    fs::create_directory_symlink(root_ / "music" / "album", root_ / "music" / "0 link");
    fs::create_directory_symlink(root_ / "music" / "album", root_ / "music" / "b link");
    std::ofstream(root_ / "music" / "album" / "list.m3u") << "a.mp3\n";
    // Only "mp3" is given, so list.m3u shows up as a playlist and not as a source.
    const cli::CollectedInputs inputs = cli::CollectInputs({(root_ / "music").string()}, {"mp3"});
    EXPECT_EQ(TakenNames(inputs), std::vector<std::string>{"music/album/a.mp3"});
    EXPECT_TRUE(inputs.sameFiles.empty());
    ASSERT_EQ(inputs.playlists.size(), 1u);
    EXPECT_EQ(inputs.playlists[0].path, root_ / "music" / "album" / "list.m3u");
}

TEST_F(InputCollection, AFolderReachedOnlyThroughALinkIsWalked)
{
    fs::create_directories(root_ / "elsewhere");
    std::ofstream(root_ / "elsewhere" / "b.mp3") << "b";
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "music" / "0 linked");
    const cli::CollectedInputs inputs = cli::CollectInputs({(root_ / "music").string()}, {"mp3"});
    // The linked folder's file is taken under the link's path, and it comes after album's file
    // even though "0 linked" sorts first by name.
    EXPECT_EQ(TakenNames(inputs), (std::vector<std::string>{"music/album/a.mp3", "music/0 linked/b.mp3"}));
}

TEST_F(InputCollection, AFileNamedAgainIsSaidToBeConvertedOnce)
{
    const fs::path file = root_ / "music" / "album" / "a.mp3";
    // The folder and a path spelt with ".." both reach a.mp3; it is taken once, and a single note
    // says it was named more than once.
    const cli::CollectedInputs inputs = cli::CollectInputs(
        {(root_ / "music").string(), (root_ / "music" / "album" / ".." / "album" / "a.mp3").string()}, {"mp3"});
    EXPECT_EQ(TakenNames(inputs), std::vector<std::string>{"music/album/a.mp3"});
    ASSERT_EQ(inputs.sameFiles.size(), 1u);
    EXPECT_EQ(inputs.sameFiles[0], "'" + file.string() + "' is named more than once");

    // Named through a link: both names are said.
    fs::create_symlink(file, root_ / "link.mp3");
    const cli::CollectedInputs linked = cli::CollectInputs({file.string(), (root_ / "link.mp3").string()}, {"mp3"});
    ASSERT_EQ(linked.sameFiles.size(), 1u);
    EXPECT_EQ(linked.sameFiles[0], "'" + (root_ / "link.mp3").string() + "' is '" + file.string() + "'");
}

TEST_F(InputCollection, HardLinksAreFilesOfTheirOwn)
{
    // Each hard link shares a.mp3's contents yet counts as a source of its own.
    fs::create_hard_link(root_ / "music" / "album" / "a.mp3", root_ / "music" / "album" / "b.mp3");
    fs::create_directories(root_ / "music" / "other");
    fs::create_hard_link(root_ / "music" / "album" / "a.mp3", root_ / "music" / "other" / "a.mp3");
    const cli::CollectedInputs inputs = cli::CollectInputs({(root_ / "music").string()}, {"mp3"});
    EXPECT_EQ(TakenNames(inputs),
              (std::vector<std::string>{"music/album/a.mp3", "music/album/b.mp3", "music/other/a.mp3"}));
}

} // namespace
