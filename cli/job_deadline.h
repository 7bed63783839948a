// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace cli {

/**
 * How long one job may take: 30 s plus 2 s per MB of its source. A decoder runs at hundreds of
 * times real time, so no real file comes near it; a file its decoder crawls through does not hold
 * the run.
 */
std::chrono::milliseconds JobTimeLimit(std::uintmax_t sourceBytes);

/**
 * One job's stop flag: raised when the run is stopped or when the job's time limit passes. A
 * watching thread checks both, because the run's flag is set from a signal handler.
 */
class JobDeadline
{
public:
    JobDeadline(const std::atomic<bool> &runStop, std::chrono::milliseconds limit);

    const std::atomic<bool> &stop() const { return stop_; }
    /** Whether the flag was raised by the time limit. */
    bool expired() const { return expired_.load(); }

private:
    void watch(std::stop_token done, const std::atomic<bool> &runStop, std::chrono::steady_clock::time_point end);

    std::atomic<bool> stop_{false};
    std::atomic<bool> expired_{false};
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread watcher_; // last: stopped and joined before the flags go
};

} // namespace cli
