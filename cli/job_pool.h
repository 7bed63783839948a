// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace cli {

/**
 * Runs work(i) for every i below `count` on `jobs` threads, each taking the next index when it is
 * free, so the results do not depend on the number of jobs. Once `stop` is set no new index is
 * taken. While the work runs, the calling thread calls `idle` every `interval`.
 */
void RunJobs(int jobs, std::size_t count, const std::atomic<bool> &stop, const std::function<void(std::size_t)> &work,
             const std::function<void()> &idle, std::chrono::milliseconds interval);

} // namespace cli
