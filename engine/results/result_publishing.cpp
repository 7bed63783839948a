// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/result_publishing.h"

#include "platform/absolute_path.h"
#include "platform/case_folding.h"

#include <stdexcept>

namespace engine {

namespace {

// Folded as the destination plan compares names where the file system ignores letter case.
std::string FoldedName(const std::filesystem::path &name)
{
    // Made absolute and normalised before folding, so relative and differently cased spellings of
    // one name give the same key.
    return platform::CaseFolded(platform::AbsoluteNormalPath(name).native());
}

} // namespace

bool PublishedResults::contains(const std::filesystem::path &name, const platform::FileSnapshot &entry) const
{
    // The name is folded before the lock is taken, keeping the locked part to the set and map
    // lookups.
    const std::string folded = FoldedName(name);
    const std::lock_guard lock(mutex_);
    // A device and inode match decides at once, whatever the name.
    if (inodes_.contains({entry.device, entry.inode}))
        return true;
    const auto published = byName_.find(folded);
    // Otherwise the file recorded under the same folded name must be the same file as `entry` by
    // sameFile.
    return published != byName_.end() && published->second.sameFile(entry);
}

void PublishedResults::add(const std::filesystem::path &name, const platform::FileSnapshot &file)
{
    const std::string folded = FoldedName(name);
    const std::lock_guard lock(mutex_);
    inodes_.insert({file.device, file.inode});
    // A later result under the same folded name replaces the earlier record in byName_, while
    // inodes_ keeps both inodes.
    byName_.insert_or_assign(folded, file);
}

ConversionFailure WouldReplaceSource(const std::filesystem::path &destination)
{
    return ConversionFailure(FailureKind::OutputNotWritable,
                             "the result '" + destination.string() + "' would replace the source");
}

bool PublishResult(const std::filesystem::path &destination, const platform::FileSnapshot &source,
                   const PublishRules &rules, const std::function<bool(platform::StagedFile::Publish)> &name)
{
    std::unique_lock<std::mutex> lock;
    // With published results, the naming lock is held until return, so that checking the entry and
    // renaming the result are one step against the run's other conversions.
    if (rules.published)
        lock = std::unique_lock(rules.published->naming());
    using Publish = platform::StagedFile::Publish;
    Publish publish = Publish::NoReplace;
    // Compared as the entry itself: a link in the way is replaced, never what it points to.
    if (const std::optional<platform::FileSnapshot> entry = platform::EntrySnapshotOf(destination)) {
        if (entry->sameFile(source))
            throw WouldReplaceSource(destination);
        if (rules.published && rules.published->contains(destination, *entry))
            return false;
        if (rules.replaceExisting || (rules.replaceable && entry->sameFile(*rules.replaceable)))
            publish = Publish::Replace;
    }
    if (!name(publish))
        return false;
    if (rules.published) {
        // The entry is snapshotted after naming, so later checks compare against the published
        // file itself; if nothing is found, nothing is added.
        if (const std::optional<platform::FileSnapshot> published = platform::EntrySnapshotOf(destination))
            rules.published->add(destination, *published);
    }
    return true;
}

} // namespace engine
