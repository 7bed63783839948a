// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/destination_plan.h"

#include "cli/portable_name.h"

#include <QString>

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

std::filesystem::path AbsoluteNormal(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    absolute = absolute.lexically_normal();
    // "/music/" and "/music" are one folder.
    if (absolute.has_relative_path() && absolute.filename().empty())
        absolute = absolute.parent_path();
    return absolute;
}

// `relative` with each of its folders' names made portable.
std::filesystem::path PortableFolders(const std::filesystem::path &relative)
{
    std::filesystem::path portable;
    for (const std::filesystem::path &part : relative) {
        if (part == "." || part.empty())
            continue;
        portable /= part == ".." ? part : std::filesystem::path(PortableName(part.string()));
    }
    return portable;
}

} // namespace

std::filesystem::path ComparablePath(const std::filesystem::path &path, bool foldCase)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        resolved = path.lexically_normal();
    if (!foldCase)
        return resolved;
    return QString::fromStdString(resolved.string()).toCaseFolded().toStdString();
}

std::filesystem::path PlacedPath(const SourceFile &source, const std::filesystem::path &name,
                                 const PlacementRules &rules)
{
    std::filesystem::path folder = source.path.parent_path();
    if (!rules.outputFolder.empty()) {
        std::filesystem::path below;
        if (rules.keepTree && !rules.base.empty())
            below = AbsoluteNormal(source.path).parent_path().lexically_relative(AbsoluteNormal(rules.base));
        else if (rules.keepTree && !source.root.empty())
            below = source.path.parent_path().lexically_relative(source.root);
        folder = AbsoluteNormal(rules.outputFolder) / (rules.portableNames ? PortableFolders(below) : below);
    }
    return (folder / (rules.portableNames ? std::filesystem::path(PortableName(name.string())) : name))
        .lexically_normal();
}

std::filesystem::path ResultPath(const SourceFile &source, const PlacementRules &rules)
{
    return PlacedPath(source, ResultName(source.path, rules.extension), rules);
}

bool LiesBelow(const std::filesystem::path &path, const std::filesystem::path &folder)
{
    const std::filesystem::path absolutePath = AbsoluteNormal(path);
    const std::filesystem::path absoluteFolder = AbsoluteNormal(folder);
    const auto [stop, pathStop]
        = std::mismatch(absoluteFolder.begin(), absoluteFolder.end(), absolutePath.begin(), absolutePath.end());
    return stop == absoluteFolder.end() && pathStop != absolutePath.end();
}

DestinationPlan PlanDestinations(const std::vector<SourceFile> &sources, const PlacementRules &rules)
{
    DestinationPlan plan;
    std::map<std::filesystem::path, std::filesystem::path> sourceAt; // identity -> source
    std::map<std::filesystem::path, std::filesystem::path> destinationOf; // identity -> its source
    for (const SourceFile &source : sources)
        sourceAt.emplace(ComparablePath(source.path, rules.portableNames), source.path);

    for (const SourceFile &source : sources) {
        const std::filesystem::path destination = ResultPath(source, rules);
        const std::filesystem::path identity = ComparablePath(destination, rules.portableNames);
        if (const auto replaced = sourceAt.find(identity); replaced != sourceAt.end())
            plan.clashes.push_back({source.path, replaced->second, destination});
        else if (const auto [earlier, added] = destinationOf.emplace(identity, source.path); !added)
            plan.clashes.push_back({earlier->second, source.path, destination});
        plan.files.push_back({source, destination});
    }
    return plan;
}

std::optional<std::filesystem::path> FirstSourceOutside(const std::vector<SourceFile> &sources,
                                                        const std::filesystem::path &base)
{
    for (const SourceFile &source : sources)
        if (!LiesBelow(source.path, base))
            return source.path;
    return std::nullopt;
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
