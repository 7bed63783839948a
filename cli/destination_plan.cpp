// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/destination_plan.h"

#include "cli/portable_name.h"
#include "platform/absolute_path.h"
#include "platform/case_folding.h"
#include "platform/comparable_path.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <queue>
#include <set>
#include <tuple>

namespace cli {

namespace {

std::filesystem::path ResultName(const std::filesystem::path &source, const std::string &extension)
{
    std::filesystem::path name = source.filename();
    name.replace_extension(extension);
    return name;
}

// `relative` with each of its folders' names made portable.
std::filesystem::path PortableFolders(const std::filesystem::path &relative, std::size_t nameBytes)
{
    std::filesystem::path portable;
    for (const std::filesystem::path &part : relative) {
        if (part == "." || part.empty())
            continue;
        portable /= part == ".." ? part : std::filesystem::path(PortableName(part.string(), nameBytes));
    }
    return portable;
}

// Numbers the results whose name a source holds or another result keeps (see PlanDestinations).
void NumberTakenResults(const std::vector<SourceFile> &sources, const std::set<std::filesystem::path> &sourceNames,
                        std::vector<std::filesystem::path> &destinations, bool foldCase, std::size_t nameBytes)
{
    std::map<std::filesystem::path, std::vector<std::size_t>> meeting; // identity -> the sources' indices
    for (std::size_t i = 0; i < destinations.size(); ++i)
        meeting[platform::ComparablePath(destinations[i], foldCase)].push_back(i);
    // Every plain name stays reserved, so a number never lands on a name another result keeps.
    std::set<std::filesystem::path> taken = sourceNames;
    for (const auto &[identity, members] : meeting)
        taken.insert(identity);
    for (auto &[identity, members] : meeting) {
        std::vector<std::pair<std::string, std::size_t>> ordered; // absolute source path, index
        for (const std::size_t i : members)
            ordered.emplace_back(platform::AbsoluteNormalPath(sources[i].path).native(), i);
        std::sort(ordered.begin(), ordered.end());
        const std::size_t keeps = sourceNames.contains(identity) ? 0 : 1;
        for (std::size_t k = keeps; k < ordered.size(); ++k) {
            std::filesystem::path &destination = destinations[ordered[k].second];
            std::filesystem::path numbered;
            for (int number = 2;; ++number) {
                numbered = NumberedName(destination, number, nameBytes);
                if (taken.insert(platform::ComparablePath(numbered, foldCase)).second)
                    break;
            }
            destination = numbered;
        }
    }
}

// Fills otherSpelling: one listing per destination folder, and a look-up of the exact name only
// where the listing lacks it but holds it in another case.
void FindOtherSpellings(std::vector<PlannedFile> &files)
{
    std::map<std::filesystem::path, std::vector<PlannedFile *>> byFolder;
    for (PlannedFile &file : files)
        byFolder[file.destination.parent_path()].push_back(&file);
    for (const auto &[folder, members] : byFolder) {
        std::set<std::string> names;
        std::map<std::string, std::string> byFoldedName;
        std::error_code error;
        std::filesystem::directory_iterator entry(folder.empty() ? std::filesystem::path(".") : folder, error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            names.insert(name);
            byFoldedName.emplace(platform::CaseFolded(name), name);
        }
        for (PlannedFile *file : members) {
            const std::string name = file->destination.filename().string();
            if (names.contains(name))
                continue;
            const auto spelled = byFoldedName.find(platform::CaseFolded(name));
            if (spelled == byFoldedName.end())
                continue;
            // On a file system that tells case apart the other spelling is a file of its own.
            std::error_code missing;
            if (std::filesystem::exists(std::filesystem::symlink_status(file->destination, missing)))
                file->otherSpelling = folder / spelled->second;
        }
    }
}

} // namespace

std::filesystem::path NumberedName(const std::filesystem::path &destination, int number, std::size_t nameBytes)
{
    const std::string end = " (" + std::to_string(number) + ")" + destination.extension().string();
    const std::string stem = destination.stem().string();
    const std::string_view kept = CutToFit(stem, MaxUtf16Units - std::min(MaxUtf16Units, Utf16Length(end)),
                                           nameBytes - std::min(nameBytes, end.size()));
    return destination.parent_path() / (std::string(kept) + end);
}

std::filesystem::path PlacedPath(const SourceFile &source, const std::filesystem::path &name,
                                 const PlacementRules &rules)
{
    std::filesystem::path folder = source.path.parent_path();
    if (!rules.outputFolder.empty()) {
        std::filesystem::path below;
        if (rules.keepTree && !rules.base.empty())
            below = platform::AbsoluteNormalPath(source.path)
                        .parent_path()
                        .lexically_relative(platform::AbsoluteNormalPath(rules.base));
        else if (rules.keepTree && !source.root.empty())
            below = source.path.parent_path().lexically_relative(source.root);
        folder = platform::AbsoluteNormalPath(rules.outputFolder)
            / (rules.portableNames ? PortableFolders(below, rules.nameBytes) : below);
    }
    return (folder / (rules.portableNames ? std::filesystem::path(PortableName(name.string(), rules.nameBytes)) : name))
        .lexically_normal();
}

std::filesystem::path ResultPath(const SourceFile &source, const PlacementRules &rules)
{
    return PlacedPath(source, ResultName(source.path, rules.extension), rules);
}

bool LiesBelow(const std::filesystem::path &path, const std::filesystem::path &folder)
{
    const std::filesystem::path absolutePath = platform::AbsoluteNormalPath(path);
    const std::filesystem::path absoluteFolder = platform::AbsoluteNormalPath(folder);
    const auto [stop, pathStop]
        = std::mismatch(absoluteFolder.begin(), absoluteFolder.end(), absolutePath.begin(), absolutePath.end());
    return stop == absoluteFolder.end() && pathStop != absolutePath.end();
}

DestinationPlan PlanDestinations(std::vector<SourceFile> sources, const PlacementRules &rules)
{
    DestinationPlan plan;
    // By identity as text (a path keeps a list of its parts besides), to the source's index: a
    // library of 100,000 files is planned in tens of megabytes.
    std::map<std::string, std::size_t> sourceAt;
    for (std::size_t i = 0; i < sources.size(); ++i)
        sourceAt.emplace(platform::ComparablePath(sources[i].path, rules.portableNames).native(), i);

    std::vector<std::filesystem::path> destinations;
    destinations.reserve(sources.size());
    for (const SourceFile &source : sources)
        destinations.push_back(ResultPath(source, rules));
    if (rules.renameClashes) {
        std::set<std::filesystem::path> sourceNames;
        for (const auto &[identity, source] : sourceAt)
            sourceNames.insert(identity);
        NumberTakenResults(sources, sourceNames, destinations, rules.portableNames, rules.nameBytes);
    } else {
        std::map<std::string, std::size_t> destinationOf; // identity -> its source's index
        for (std::size_t i = 0; i < sources.size(); ++i) {
            std::string identity = platform::ComparablePath(destinations[i], rules.portableNames).native();
            if (const auto replaced = sourceAt.find(identity); replaced != sourceAt.end())
                plan.clashes.push_back({sources[i].path, sources[replaced->second].path, destinations[i]});
            else if (const auto [earlier, added] = destinationOf.emplace(std::move(identity), i); !added)
                plan.clashes.push_back({sources[earlier->second].path, sources[i].path, destinations[i]});
        }
    }
    plan.files.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        plan.files.push_back({std::move(sources[i]), std::move(destinations[i])});
    FindOtherSpellings(plan.files);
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
