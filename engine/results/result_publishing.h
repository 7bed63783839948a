// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/conversion_failure.h"
#include "platform/read_only_file.h"
#include "platform/staged_file.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace engine {

/**
 * The files a run has published, so that no later result of the run replaces one, however the two
 * names are spelt (links; letter case on a case-insensitive file system). Shared by the run's
 * conversions.
 */
class PublishedResults
{
public:
    /**
     * Whether `entry`, found under `name`, is a result the run published: the same inode, or, where
     * a file system numbers each spelling of a name apart (exFAT through FUSE), the same size and
     * times under the same name but for letter case. Size and times alone are no identity there:
     * exFAT keeps times to two seconds, so results of one length made together share them.
     */
    bool contains(const std::filesystem::path &name, const platform::FileSnapshot &entry) const;
    void add(const std::filesystem::path &name, const platform::FileSnapshot &file);
    /** Held while a result is checked and named, so that the two are one step within the run. */
    std::mutex &naming() { return naming_; }

private:
    mutable std::mutex mutex_;
    std::mutex naming_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> inodes_; // device, inode
    std::map<std::string, platform::FileSnapshot> byName_; // absolute name, case-folded (platform::CaseFolded)
};

/** What may stand under a result's name when it is published. */
struct PublishRules
{
    /** Whatever is there is replaced (never the source, nor a result the run published). */
    bool replaceExisting = true;
    /** Without replaceExisting: this entry, judged no whole result, may be replaced. */
    std::optional<platform::FileSnapshot> replaceable;
    PublishedResults *published = nullptr;
};

/** The failure of a conversion whose result would take the name of its own source. */
ConversionFailure WouldReplaceSource(const std::filesystem::path &destination);

/**
 * Gives a finished result its name under `rules`: `name` renames it (replacing, or only taking a
 * free name) and returns false when the name was taken at that instant. Returns false when the
 * name is taken by a file the result may not replace; throws WouldReplaceSource when the entry
 * under the name is the source itself.
 */
bool PublishResult(const std::filesystem::path &destination, const platform::FileSnapshot &source,
                   const PublishRules &rules, const std::function<bool(platform::StagedFile::Publish)> &name);

} // namespace engine
