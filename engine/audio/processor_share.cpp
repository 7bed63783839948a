// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/processor_share.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
// How often a waiting taker looks at its stop flag, which a signal handler may raise.
constexpr auto StopPoll = std::chrono::milliseconds(50);
} // namespace

// At least one token, so a count of zero or below still lets one conversion run; every token
// starts free.
ProcessorShare::ProcessorShare(int processors)
    : total_(std::max(processors, 1))
    , free_(total_)
{ }

bool ProcessorShare::tryTake()
{
    const std::lock_guard lock(mutex_);
    if (free_ == 0)
        return false;
    --free_;
    return true;
}

bool ProcessorShare::take(const std::atomic<bool> &stop)
{
    std::unique_lock lock(mutex_);
    while (free_ == 0) {
        if (stop.load())
            return false;
        // Wakes on a give() or after StopPoll, so a raised stop is seen within about 50 ms even
        // when no token is freed.
        freed_.wait_for(lock, StopPoll);
    }
    --free_;
    return true;
}

void ProcessorShare::give()
{
    {
        const std::lock_guard lock(mutex_);
        ++free_;
    }
    // Notified after the lock is released, so the woken taker need not wait for this mutex; one
    // token was freed, so one waiter is woken.
    freed_.notify_one();
}

HeldProcessor::HeldProcessor(std::shared_ptr<ProcessorShare> share, const std::atomic<bool> &stop)
{
    // The share is kept only when a token was taken, so the destructor gives back only what was
    // held.
    if (share && share->take(stop))
        share_ = std::move(share);
}

HeldProcessor::~HeldProcessor()
{
    if (share_)
        share_->give();
}

} // namespace engine
