// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace cli {

struct JobPoolState;

/**
 * A worker's hold on the job it runs. A job stuck where no stop reaches it (a read of a stalled
 * file system) is given up on: its worker takes no more work and another worker takes its place,
 * so the run goes on and can end.
 */
class JobLease
{
public:
    explicit JobLease(std::shared_ptr<JobPoolState> pool);

    /**
     * Gives up on the job unless it has finished: `before` runs first, under the lease's lock, so
     * that it and finish() never both act. Callable from any thread; false when the job had finished.
     */
    bool giveUp(const std::function<void()> &before = {});
    /** Called when the job returns (again harmlessly): false when it was given up on, so its result is no longer
     * wanted. */
    bool finish();

private:
    enum class State {
        Running,
        Finished,
        GivenUp,
    };
    std::shared_ptr<JobPoolState> pool_;
    std::mutex mutex_;
    State state_ = State::Running;
};

/**
 * Runs work(i) for every i below `count` on `jobs` threads, each taking the next index when it is
 * free, so the results do not depend on the number of jobs. Once `stop` is set no new index is
 * taken, and jobs that have not ended a second and a half later are given up on. While the work
 * runs, the calling thread calls `idle` every `interval`. Returns the number of jobs given up on:
 * their threads may still be inside a call, so the process should then end without waiting for them.
 */
std::size_t RunJobs(int jobs, std::size_t count, const std::atomic<bool> &stop,
                    const std::function<void(std::size_t, JobLease &)> &work, const std::function<void()> &idle,
                    std::chrono::milliseconds interval);

} // namespace cli
