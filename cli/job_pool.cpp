// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_pool.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>
#include <vector>

namespace cli {

namespace {
// How long after the stop is first noticed on a timed-out wait before every job still in progress
// is given up on.
constexpr auto StopGrace = std::chrono::milliseconds(1500);
} // namespace

// Shared with the worker threads, which may outlive RunJobs when their job was given up on.
struct JobPoolState
{
    std::function<void(std::size_t, JobLease &)> work;
    std::size_t count = 0;
    const std::atomic<bool> *stop = nullptr;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0; // workers not given up on
    // Raised by JobLease::giveUp and counted back down by RunJobs, which starts one worker for
    // each unless the stop flag is set.
    std::size_t replacementsWanted = 0;
    std::size_t givenUp = 0;
    // Keyed by the raw pointer so a lease can erase itself with `this`. The shared_ptr keeps the
    // lease alive while RunJobs copies it and calls giveUp outside the pool lock.
    std::map<JobLease *, std::shared_ptr<JobLease>> leases; // of the jobs in progress
};

JobLease::JobLease(std::shared_ptr<JobPoolState> pool)
    : pool_(std::move(pool))
{ }

// The lease lock is released before the pool lock is taken, while finish() holds both in that
// order. Neither method ever takes the lease lock while holding the pool lock, so the two cannot
// deadlock.
bool JobLease::giveUp(const std::function<void()> &before)
{
    {
        const std::lock_guard lock(mutex_);
        if (state_ != State::Running)
            return false;
        if (before)
            before();
        state_ = State::GivenUp;
    }
    const std::lock_guard lock(pool_->mutex);
    pool_->leases.erase(this);
    ++pool_->givenUp;
    ++pool_->replacementsWanted;
    // The worker is uncounted here, so when its job later returns and finish() fails, Work returns
    // without decrementing `running` a second time.
    --pool_->running;
    pool_->changed.notify_all();
    return true;
}

bool JobLease::finish()
{
    const std::lock_guard lock(mutex_);
    if (state_ != State::Running)
        return state_ == State::Finished;
    state_ = State::Finished;
    // This takes the pool lock inside the lease lock, the same order giveUp uses.
    const std::lock_guard poolLock(pool_->mutex);
    pool_->leases.erase(this);
    return true;
}

namespace {

void Work(const std::shared_ptr<JobPoolState> &pool)
{
    // The stop is checked before an index is taken, so no index is used up after a stop. `next`
    // can pass `count`: with count 3 and two workers, indices 3 and 4 are fetched, fail the test
    // and end both loops.
    for (std::size_t i; !pool->stop->load() && (i = pool->next.fetch_add(1)) < pool->count;) {
        // Shared with the pool, which may give up on the job while it runs.
        const auto lease = std::make_shared<JobLease>(pool);
        {
            const std::lock_guard lock(pool->mutex);
            // The lease is registered before the job starts, so the grace-period sweep in RunJobs
            // can reach it.
            pool->leases.emplace(lease.get(), lease);
        }
        pool->work(i, *lease);
        if (!lease->finish())
            return; // given up on: a replacement has taken this worker's place
    }
    const std::lock_guard lock(pool->mutex);
    --pool->running;
    pool->changed.notify_all();
}

} // namespace

std::size_t RunJobs(int jobs, std::size_t count, const std::atomic<bool> &stop,
                    const std::function<void(std::size_t, JobLease &)> &work, const std::function<void()> &idle,
                    std::chrono::milliseconds interval)
{
    auto pool = std::make_shared<JobPoolState>();
    pool->work = work;
    pool->count = count;
    pool->stop = &stop;
    std::vector<std::thread> threads;
    // Only called with the pool lock held. `running` is counted before the thread exists, so the
    // wait loop never sees 0 while a worker is about to begin.
    const auto startWorker = [&] {
        ++pool->running;
        threads.emplace_back(Work, pool);
    };
    std::unique_lock lock(pool->mutex);
    // For example, jobs 8 with count 3 gives 3 threads, and jobs 0 gives 1. When count is 0, one
    // worker starts and finds no index.
    const int threadCount = std::clamp<int>(jobs, 1, static_cast<int>(std::max<std::size_t>(count, 1)));
    for (int t = 0; t < threadCount; ++t)
        startWorker();
    auto stopSeen = std::chrono::steady_clock::time_point::max();
    for (;;) {
        // A worker whose job was given up on is replaced while there is work left.
        for (; pool->replacementsWanted > 0; --pool->replacementsWanted) {
            if (!stop.load())
                startWorker();
        }
        if (pool->running == 0)
            break;
        // A true result, meaning all workers are gone or a replacement is wanted, goes back to the
        // top. Only a timeout reaches the stop and idle handling.
        if (pool->changed.wait_for(lock, interval, [&] { return pool->running == 0 || pool->replacementsWanted > 0; }))
            continue;
        if (stop.load() && stopSeen == std::chrono::steady_clock::time_point::max())
            stopSeen = std::chrono::steady_clock::now();
        // Before any stop, stopSeen is max, so the difference is negative and never reaches the
        // grace.
        if (std::chrono::steady_clock::now() - stopSeen >= StopGrace) {
            // The leases are copied out because giveUp erases from the map and takes the pool
            // lock.
            std::vector<std::shared_ptr<JobLease>> stuck;
            for (const auto &[key, lease] : pool->leases)
                stuck.push_back(lease);
            lock.unlock();
            for (const std::shared_ptr<JobLease> &lease : stuck)
                lease->giveUp();
            lock.lock();
            continue;
        }
        lock.unlock();
        idle();
        lock.lock();
    }
    const std::size_t givenUp = pool->givenUp;
    lock.unlock();
    for (std::thread &thread : threads)
        givenUp > 0 ? thread.detach() : thread.join();
    return givenUp;
}

} // namespace cli
