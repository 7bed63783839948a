// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/full_file_systems.h"

#include "platform/read_only_file.h"

namespace cli {

// Walks up from the destination's folder to the first one that can be read, so
// "/mnt/usb/A/B/x.aac" with B not yet made gives the device of /mnt/usb/A.
std::optional<std::uint64_t> DeviceHolding(const std::filesystem::path &destination)
{
    // A result's folders are made when it starts: the nearest one there is holds them.
    for (std::filesystem::path folder = destination.parent_path();; folder = folder.parent_path()) {
        if (const std::optional<platform::FileSnapshot> snapshot = platform::SnapshotOf(folder.empty() ? "." : folder))
            return snapshot->device;
        // Gives up once the root or an empty relative path (already tried as ".") has failed.
        if (folder.empty() || folder == folder.parent_path())
            return std::nullopt;
    }
}

void FullFileSystems::add(const std::filesystem::path &destination)
{
    const std::optional<std::uint64_t> device = DeviceHolding(destination);
    if (!device)
        return;
    const std::lock_guard lock(mutex_);
    devices_.insert(*device);
    // Raised after the insert, so holds() can skip the look-up and the lock while nothing is
    // noted.
    any_ = true;
}

bool FullFileSystems::holds(const std::filesystem::path &destination) const
{
    if (!any_.load())
        return false;
    // Looked up before locking, so file system calls never hold the mutex.
    const std::optional<std::uint64_t> device = DeviceHolding(destination);
    const std::lock_guard lock(mutex_);
    return device && devices_.contains(*device);
}

} // namespace cli
