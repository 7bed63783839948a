// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/destination_plan.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <queue>
#include <tuple>

namespace cli {

namespace {

std::filesystem::path ResultName(const std::filesystem::path &source, const std::string &extension)
{
    std::filesystem::path name = source.filename();
    name.replace_extension(extension);
    return name;
}

// A path to compare by: folders resolved through their links, so two spellings of one file meet.
std::filesystem::path Identity(const std::filesystem::path &path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

} // namespace

DestinationPlan PlanDestinations(const std::vector<SourceFile> &sources, const std::filesystem::path &outputFolder,
                                 bool keepTree, const std::string &extension)
{
    DestinationPlan plan;
    std::map<std::filesystem::path, std::filesystem::path> sourceAt; // identity -> source
    std::map<std::filesystem::path, std::filesystem::path> destinationOf; // identity -> its source
    for (const SourceFile &source : sources)
        sourceAt.emplace(Identity(source.path), source.path);

    for (const SourceFile &source : sources) {
        std::filesystem::path folder = source.path.parent_path();
        if (!outputFolder.empty()) {
            folder = outputFolder;
            if (keepTree && !source.root.empty())
                folder /= source.path.parent_path().lexically_relative(source.root);
        }
        const std::filesystem::path destination = (folder / ResultName(source.path, extension)).lexically_normal();
        const std::filesystem::path identity = Identity(destination);
        if (const auto replaced = sourceAt.find(identity); replaced != sourceAt.end())
            plan.clashes.push_back({source.path, replaced->second, destination});
        else if (const auto [earlier, added] = destinationOf.emplace(identity, source.path); !added)
            plan.clashes.push_back({earlier->second, source.path, destination});
        plan.files.push_back({source, destination});
    }
    return plan;
}

std::vector<PlannedFile> ShardOf(std::vector<PlannedFile> files, int index, int count)
{
    // Longest first: each file goes to the part with the fewest bytes so far, then the fewest
    // files (so that empty files spread too), then the lowest part. A stable sort keeps the
    // given order among files of one size, so every run given the same list makes the same parts.
    std::vector<std::size_t> bySize(files.size());
    std::iota(bySize.begin(), bySize.end(), std::size_t{0});
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].source.size > files[b].source.size; });

    // Parts past the number of files never receive one, so they need no place in the heap.
    const std::size_t parts = std::min(files.size(), static_cast<std::size_t>(count));
    using Load = std::tuple<std::uintmax_t, std::size_t, std::size_t>; // bytes, files, part from 0
    std::priority_queue<Load, std::vector<Load>, std::greater<Load>> lightest;
    for (std::size_t part = 0; part < parts; ++part)
        lightest.push({0, 0, part});
    std::vector<bool> mine(files.size(), false);
    const std::size_t wanted = static_cast<std::size_t>(index - 1);
    for (const std::size_t file : bySize) {
        const auto [bytes, taken, part] = lightest.top();
        lightest.pop();
        mine[file] = part == wanted;
        lightest.push({bytes + files[file].source.size, taken + 1, part});
    }

    std::vector<PlannedFile> shard;
    for (std::size_t file = 0; file < files.size(); ++file)
        if (mine[file])
            shard.push_back(std::move(files[file]));
    return shard;
}

} // namespace cli
