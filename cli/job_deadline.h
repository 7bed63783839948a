// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/thread_cpu_clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace cli {

/**
 * How much work one file may take. By default the processor time of its conversion may reach 60 s
 * plus half the length of its audio (the encoder runs at tens of times real time, so no healthy
 * file comes near it, however busy the machine), and the conversion may not stand still, using no
 * processor time, for 60 s while the run is not paused: a read that never returns. A fixed limit
 * (--time-limit) replaces the first rule; zero turns both off.
 */
struct TimeLimit
{
    std::optional<std::chrono::milliseconds> fixed; // processor time; zero for no limit
    std::chrono::milliseconds standstill = std::chrono::seconds(60); // using no processor time
};

/**
 * One job's stop flag: raised when the run is stopped or when the job's time limit passes. A
 * watching thread checks both, because the run's flag is set from a signal handler. Made on the
 * job's own thread, whose processor time it measures, with what helpers report. When the job does not end within a few
 * seconds of its limit (stuck inside a read of a stalled file system), `givenUp` is called from
 * the watching thread, once.
 */
class JobDeadline
{
public:
    JobDeadline(const std::atomic<bool> &runStop, TimeLimit limit, std::function<void()> givenUp = {});

    const std::atomic<bool> &stop() const { return stop_; }
    /** Whether the flag was raised by the time limit. */
    bool expired() const { return expired_.load(); }
    /** Where threads that help the job's own (encoding its segments) add the processor time they spend, in ns. */
    std::atomic<std::int64_t> &helperProcessorNs() { return helperNs_; }
    /** The length of the audio, once known: the default limit grows with it. */
    void setAudioSeconds(double seconds) { audioMilliseconds_ = static_cast<long long>(seconds * 1000); }

private:
    void watch(std::stop_token done, const std::atomic<bool> &runStop);
    bool overLimit(std::chrono::nanoseconds used) const;

    const TimeLimit limit_;
    const platform::ThreadCpuClock clock_;
    const std::chrono::nanoseconds startUsed_; // the thread's processor time when the job began
    const std::function<void()> givenUp_;
    std::atomic<long long> audioMilliseconds_{0};
    std::atomic<std::int64_t> helperNs_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> expired_{false};
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread watcher_; // last: stopped and joined before the flags go
};

} // namespace cli
