// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_deadline.h"

namespace cli {

namespace {
constexpr auto PollInterval = std::chrono::milliseconds(50);
constexpr std::uintmax_t Megabyte = 1024 * 1024;
} // namespace

std::chrono::milliseconds JobTimeLimit(std::uintmax_t sourceBytes)
{
    const auto megabytes = static_cast<std::chrono::milliseconds::rep>((sourceBytes + Megabyte - 1) / Megabyte);
    return std::chrono::seconds(30) + megabytes * std::chrono::seconds(2);
}

JobDeadline::JobDeadline(const std::atomic<bool> &runStop, std::chrono::milliseconds limit)
    : watcher_([this, &runStop, end = std::chrono::steady_clock::now() + limit](std::stop_token done) {
        watch(done, runStop, end);
    })
{ }

void JobDeadline::watch(std::stop_token done, const std::atomic<bool> &runStop,
                        std::chrono::steady_clock::time_point end)
{
    std::unique_lock lock(mutex_);
    while (!done.stop_requested()) {
        if (runStop.load()) {
            stop_ = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= end) {
            expired_ = true;
            stop_ = true;
            return;
        }
        // Wakes early when the job ends and the watcher is asked to stop.
        wake_.wait_for(lock, done, PollInterval, [] { return false; });
    }
}

} // namespace cli
