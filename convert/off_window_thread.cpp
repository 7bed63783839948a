// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/off_window_thread.h"

#include "convert/running_clock.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Shared by the waiter and the work, which may outlive it.
struct WorkState
{
    ProgressCounter progress{0};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
};

// How often the waiter turns to the window's events.
constexpr auto EventStep = std::chrono::milliseconds(10);
} // namespace

// The state is shared rather than owned here because on a stall this function returns while the
// detached thread may still be running, and the thread's copy of the pointer keeps the counter,
// mutex and flag alive until the work ends.
bool RunOffWindowThread(std::function<void(ProgressCounter &progress)> work, int stallMilliseconds)
{
    auto state = std::make_shared<WorkState>();
    std::thread([state, work = std::move(work)] {
        std::exception_ptr error;
        try {
            work(state->progress);
        } catch (...) {
            error = std::current_exception();
        }
        // The outcome is stored and signalled under the mutex, so the waiter's predicate sees done
        // and error together, never one without the other.
        const std::lock_guard lock(state->mutex);
        state->error = error;
        state->done = true;
        state->ended.notify_all();
    }).detach();

    RunningClock clock;
    // Starting at -1 makes the first reading, 0 or more, count as a change, so the stall clock
    // starts from that first look rather than from zero.
    qint64 progressSeen = -1;
    qint64 lastProgressAt = 0;
    for (;;) {
        {
            std::unique_lock lock(state->mutex);
            if (state->ended.wait_for(lock, EventStep, [&] { return state->done; })) {
                if (state->error)
                    std::rethrow_exception(state->error);
                return true;
            }
        }
        const qint64 progress = state->progress.load();
        if (progress != progressSeen) {
            progressSeen = progress;
            lastProgressAt = clock.elapsedMilliseconds();
        } else if (clock.elapsedMilliseconds() - lastProgressAt >= stallMilliseconds) {
            return false;
        }
        // Events are handled with the mutex released, so the work can record its end meanwhile.
        clock.handleEvents();
    }
}
