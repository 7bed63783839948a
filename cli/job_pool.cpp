// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

void RunJobs(int jobs, std::size_t count, const std::atomic<bool> &stop, const std::function<void(std::size_t)> &work,
             const std::function<void()> &idle, std::chrono::milliseconds interval)
{
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    const int threadCount = std::clamp<int>(jobs, 1, static_cast<int>(std::max<std::size_t>(count, 1)));
    int running = threadCount;

    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i; !stop.load() && (i = next.fetch_add(1)) < count;)
                work(i);
            const std::lock_guard lock(mutex);
            --running;
            finished.notify_one();
        });
    }
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, interval, [&] { return running == 0; })) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace cli
