// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace engine {

/**
 * The processors a process lets its conversions use, as tokens: each thread that converts holds
 * one. A conversion cut into segments borrows the tokens no one holds for helpers that encode its
 * other segments, and gives each back after a segment, so that a whole file waiting to start is
 * never kept waiting for long.
 */
class ProcessorShare
{
public:
    explicit ProcessorShare(int processors);

    /** All the tokens there are. */
    int total() const { return total_; }
    /** A token when one is free now. */
    bool tryTake();
    /** Waits for a token; false, with none taken, once `stop` is raised. */
    bool take(const std::atomic<bool> &stop);
    void give();

private:
    const int total_;
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
};

/** A token of a share held for a scope: waited for on construction, given back on destruction. */
class HeldProcessor
{
public:
    /** Holds nothing when there is no share, or when `stop` is raised before a token is free. */
    HeldProcessor(std::shared_ptr<ProcessorShare> share, const std::atomic<bool> &stop);
    ~HeldProcessor();
    HeldProcessor(const HeldProcessor &) = delete;
    HeldProcessor &operator=(const HeldProcessor &) = delete;

    bool held() const { return share_ != nullptr; }

private:
    std::shared_ptr<ProcessorShare> share_;
};

} // namespace engine
