// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace platform {

/**
 * A folder held open by descriptor while a run writes below it. Paths below it are reached
 * through the descriptor, so when its mount vanishes (a stick pulled, a lazy unmount, a network
 * mount whose connection died and unmounted itself) every call on them fails or reaches the
 * detached file system, and never makes files in the folder beneath the mount point.
 */
class HeldFolder
{
public:
    /** Opens `folder`, which must exist; throws std::system_error when it cannot be opened. */
    explicit HeldFolder(const std::filesystem::path &folder);
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    /** The folder's own path, absolute and lexically normal. */
    const std::filesystem::path &path() const { return path_; }
    /** The path through the descriptor to `below` (absolute and normal) when it lies below the folder; else `below`. */
    std::filesystem::path reach(const std::filesystem::path &below) const;
    /** `text` with every path reached through the descriptor spelt as the folder's own, for people. */
    std::string describe(std::string text) const;
    /**
     * Whether the folder's path still names the folder held: false once its mount vanished or
     * was replaced, or its file system stopped answering. Blocks while that file system stalls.
     */
    bool reachable() const;
    /**
     * Whether the folder's file system answers a question within `wait`. The question is asked on
     * a thread of its own, left behind while a stalled file system holds it in the kernel.
     */
    bool answersWithin(std::chrono::milliseconds wait) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::string reachedRoot_; // the descriptor's path; empty when the system offers none
};

} // namespace platform
