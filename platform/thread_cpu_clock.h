// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace platform {

/** The processor time one thread has used, readable from any thread while it lives. */
class ThreadCpuClock
{
public:
    /** The clock of the calling thread. */
    static ThreadCpuClock OfCurrentThread();
    std::chrono::nanoseconds used() const;

private:
    explicit ThreadCpuClock(int id)
        : id_(id)
    { }
    int id_;
};

} // namespace platform
