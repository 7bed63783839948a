// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

namespace cli {

/**
 * The file systems a run found full, by device: a result meant for one of them is not started, as
 * it could only fail the same way after its source was read; results for other file systems go on.
 * Safe to use from every job.
 */
class FullFileSystems
{
public:
    /** Notes the file system that `destination` would be written to as full. */
    void add(const std::filesystem::path &destination);
    /** Whether `destination` would be written to a file system noted full. */
    bool holds(const std::filesystem::path &destination) const;
    /** Whether any was noted. */
    bool any() const { return any_.load(); }

private:
    mutable std::mutex mutex_;
    std::set<std::uint64_t> devices_;
    std::atomic<bool> any_{false};
};

/** The device of the nearest folder that exists above `destination`; nothing when none can be read. */
std::optional<std::uint64_t> DeviceHolding(const std::filesystem::path &destination);

} // namespace cli
