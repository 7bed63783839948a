// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/result_publishing.h"

#include <stdexcept>

namespace engine {

// True when the file's device and inode were added before, or when its device, size, modified time
// and changed time all equal those of an added file; either set alone is enough.
bool PublishedResults::contains(const platform::FileSnapshot &file) const
{
    const std::lock_guard lock(mutex_);
    return inodes_.contains({file.device, file.inode})
        || stamps_.contains({file.device, file.size, file.modifiedNs, file.changedNs});
}

void PublishedResults::add(const platform::FileSnapshot &file)
{
    const std::lock_guard lock(mutex_);
    inodes_.insert({file.device, file.inode});
    stamps_.insert({file.device, file.size, file.modifiedNs, file.changedNs});
}

bool PublishResult(const std::filesystem::path &destination, const platform::FileSnapshot &source,
                   const PublishRules &rules, const std::function<bool(platform::StagedFile::Publish)> &name)
{
    // The lock owns nothing when there are no published results. Otherwise it holds naming() until
    // return, so checking the entry and renaming this result cannot interleave with another
    // result's.
    std::unique_lock<std::mutex> lock;
    if (rules.published)
        lock = std::unique_lock(rules.published->naming());
    using Publish = platform::StagedFile::Publish;
    Publish publish = Publish::NoReplace;
    // Compared as the entry itself: a link in the way is replaced, never what it points to.
    if (const std::optional<platform::FileSnapshot> entry = platform::EntrySnapshotOf(destination)) {
        // Thrown before `name` runs, so the source is never renamed over.
        if (entry->sameFile(source))
            throw std::runtime_error("the result '" + destination.string() + "' would replace the source");
        // False without renaming leaves a result this run published in place.
        if (rules.published && rules.published->contains(*entry))
            return false;
        if (rules.replaceExisting || (rules.replaceable && entry->sameFile(*rules.replaceable)))
            publish = Publish::Replace;
    }
    // `name` returns false when the name was taken at the instant of the rename; nothing is
    // recorded then.
    if (!name(publish))
        return false;
    if (rules.published) {
        // Snapshotted after the rename, so the record is the published file as it now stands; if
        // nothing is found there, nothing is added.
        if (const std::optional<platform::FileSnapshot> published = platform::EntrySnapshotOf(destination))
            rules.published->add(*published);
    }
    return true;
}

} // namespace engine
