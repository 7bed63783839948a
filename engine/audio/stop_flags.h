// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace engine {

/** Flags any of which, raised from another thread, ends a piece of work: its own and its conversion's. */
struct StopFlags
{
    const std::atomic<bool> *first = nullptr;
    const std::atomic<bool> *second = nullptr;

    bool raised() const
    {
        return (first && first->load(std::memory_order_relaxed)) || (second && second->load(std::memory_order_relaxed));
    }
};

} // namespace engine
