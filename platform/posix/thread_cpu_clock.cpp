// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/thread_cpu_clock.h"

#include <ctime>

#include <pthread.h>

namespace platform {

ThreadCpuClock ThreadCpuClock::OfCurrentThread()
{
    clockid_t id = CLOCK_THREAD_CPUTIME_ID;
    // If this call fails, `id` keeps CLOCK_THREAD_CPUTIME_ID, which measures whichever thread
    // later calls used(), not necessarily this one.
    pthread_getcpuclockid(pthread_self(), &id);
    return ThreadCpuClock(static_cast<int>(id));
}

std::chrono::nanoseconds ThreadCpuClock::used() const
{
    timespec time = {};
    // A failed clock read reports zero CPU time instead of an error.
    if (::clock_gettime(static_cast<clockid_t>(id_), &time) != 0)
        return std::chrono::nanoseconds::zero();
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

} // namespace platform
