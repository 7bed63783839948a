// SPDX-License-Identifier: GPL-3.0-or-later
// How --shard splits the sorted list: every file in exactly one part, in the given order, and
// the source bytes spread evenly over the parts, also when a few files are far larger.
#include "cli/destination_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

namespace {

// Files named by their position, so that a part's names show what it took and in which order.
std::vector<cli::PlannedFile> FilesOfSizes(const std::vector<std::uintmax_t> &sizes)
{
    std::vector<cli::PlannedFile> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 6 - name.size(), '0');
        files.push_back({{name, {}, sizes[i]}, name});
    }
    return files;
}

// 1000 songs of 2 to 4 minutes and, sorted last as an "Audiobook" folder is, 12 files of an
// hour; bytes at 192 kbit/s.
std::vector<std::uintmax_t> SongsAndAudiobook()
{
    constexpr std::uintmax_t bytesPerSecond = 24000;
    std::vector<std::uintmax_t> sizes;
    for (int i = 0; i < 1000; ++i)
        sizes.push_back((120 + (i * 37) % 121) * bytesPerSecond);
    sizes.insert(sizes.end(), 12, 3600 * bytesPerSecond);
    return sizes;
}

TEST(ShardOf, EveryFileGoesToOnePartInOrderAndTheBytesSpreadEvenly)
{
    const struct
    {
        const char *name;
        std::vector<std::uintmax_t> sizes;
    } libraries[] = {
        {"songs and an audiobook", SongsAndAudiobook()},
        {"one size", std::vector<std::uintmax_t>(50, 4000000)},
        {"empty files", std::vector<std::uintmax_t>(50, 0)},
        {"fewer files than parts", {7, 900, 3, 900, 0}},
        {"no files", {}},
    };
    for (const auto &library : libraries) {
        const std::vector<cli::PlannedFile> files = FilesOfSizes(library.sizes);
        const std::uintmax_t total = std::accumulate(library.sizes.begin(), library.sizes.end(), std::uintmax_t{0});
        const std::uintmax_t largest
            = library.sizes.empty() ? 0 : *std::max_element(library.sizes.begin(), library.sizes.end());
        for (const int count : {1, 3, 4, 16, 64}) {
            SCOPED_TRACE(std::string(library.name) + ", " + std::to_string(count) + " parts");
            std::vector<std::string> taken;
            std::uintmax_t slowest = 0;
            std::size_t mostFiles = 0;
            std::size_t fewestFiles = files.size();
            for (int index = 1; index <= count; ++index) {
                const std::vector<cli::PlannedFile> part = cli::ShardOf(files, index, count);
                std::vector<std::string> names;
                std::uintmax_t bytes = 0;
                for (const cli::PlannedFile &file : part) {
                    names.push_back(file.destination.string());
                    bytes += file.source.size;
                }
                EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "part " << index;
                taken.insert(taken.end(), names.begin(), names.end());
                slowest = std::max(slowest, bytes);
                mostFiles = std::max(mostFiles, part.size());
                fewestFiles = std::min(fewestFiles, part.size());
            }
            std::sort(taken.begin(), taken.end());
            std::vector<std::string> all;
            for (const cli::PlannedFile &file : files)
                all.push_back(file.destination.string());
            EXPECT_EQ(taken, all);
            // A longest-first split is never slower than the mean plus the largest file; cutting
            // the list into consecutive blocks puts the hours of the audiobook into one part.
            EXPECT_LE(slowest, total / static_cast<std::uintmax_t>(count) + largest);
            const bool oneSize = std::adjacent_find(library.sizes.begin(), library.sizes.end(), std::not_equal_to<>())
                == library.sizes.end();
            if (oneSize && !files.empty()) {
                EXPECT_LE(mostFiles - fewestFiles, 1u);
            }
        }
    }
}

TEST(ShardOf, TheSkewedLibrarysSlowestPartIsCloseToTheMean)
{
    const std::vector<cli::PlannedFile> files = FilesOfSizes(SongsAndAudiobook());
    const struct
    {
        int count;
        double slowestOverMean; // an hour-long file alone is above the mean of 64 parts
    } cases[] = {{4, 1.01}, {16, 1.01}, {64, 1.04}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        std::uintmax_t total = 0;
        std::uintmax_t slowest = 0;
        for (int index = 1; index <= c.count; ++index) {
            std::uintmax_t bytes = 0;
            for (const cli::PlannedFile &file : cli::ShardOf(files, index, c.count))
                bytes += file.source.size;
            total += bytes;
            slowest = std::max(slowest, bytes);
        }
        EXPECT_LE(static_cast<double>(slowest) / (static_cast<double>(total) / c.count), c.slowestOverMean);
    }
}

} // namespace
