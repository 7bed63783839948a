// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_deadline.h"

namespace cli {

namespace {
using namespace std::chrono_literals;
constexpr auto PollInterval = 50ms;
constexpr auto BaseAllowance = 60s;
// A gap this long between two polls means the process was not running (stopped, or the machine slept).
constexpr auto PauseGap = 1s;
// How long a job that was told to stop may take to end before it is given up on.
constexpr auto EndingGrace = 5s;
// Less processor time than this over a poll counts as standing still.
constexpr auto Standstill = 1ms;
} // namespace

JobDeadline::JobDeadline(const std::atomic<bool> &runStop, TimeLimit limit, std::function<void()> givenUp)
    : limit_(limit)
    , clock_(platform::ThreadCpuClock::OfCurrentThread())
    , startUsed_(clock_.used())
    , givenUp_(std::move(givenUp))
    , watcher_([this, &runStop](std::stop_token done) { watch(done, runStop); })
{ }

bool JobDeadline::overLimit(std::chrono::nanoseconds used) const
{
    if (limit_.fixed)
        return used >= *limit_.fixed;
    return used >= BaseAllowance + std::chrono::milliseconds(audioMilliseconds_.load() / 2);
}

void JobDeadline::watch(std::stop_token done, const std::atomic<bool> &runStop)
{
    const bool limited = !limit_.fixed || *limit_.fixed > 0ms;
    std::unique_lock lock(mutex_);
    auto lastPoll = std::chrono::steady_clock::now();
    auto lastProgress = lastPoll;
    auto stopSince = std::chrono::steady_clock::time_point::max();
    // The thread ran the pool's earlier jobs: only what it used since this job began counts.
    std::chrono::nanoseconds lastUsed{0};
    while (!done.stop_requested()) {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::nanoseconds used = clock_.used() - startUsed_ + std::chrono::nanoseconds(helperNs_.load());
        if (now - lastPoll > PauseGap || used - lastUsed >= Standstill)
            lastProgress = now;
        lastPoll = now;
        lastUsed = used;
        if (!stop_) {
            if (runStop.load()) {
                stop_ = true;
            } else if (limited && (overLimit(used) || now - lastProgress >= limit_.standstill)) {
                expired_ = true;
                stop_ = true;
            }
            if (stop_)
                stopSince = now;
        } else if (now - stopSince >= EndingGrace && givenUp_) {
            givenUp_();
            return;
        }
        // Wakes early when the job ends and the watcher is asked to stop.
        wake_.wait_for(lock, done, PollInterval, [] { return false; });
    }
}

} // namespace cli
