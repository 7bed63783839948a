// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean_up_at_exit.h"

#include <cstdlib>
#include <utility>

namespace {
// A plain pointer, which no destructor of a static object can have undone before exit()
// gets to it.
std::function<void()> *living = nullptr;

extern "C" void RunLivingCleanUp()
{
    // Taken first: a clean-up that itself calls exit() does not run twice.
    if (std::function<void()> *cleanUp = std::exchange(living, nullptr))
        (*cleanUp)();
}
} // namespace

CleanUpAtExit::CleanUpAtExit(std::function<void()> cleanUp)
    : cleanUp_(std::move(cleanUp))
{
    // atexit cannot take a handler back: it is registered once, and finds nothing to do
    // once the object is gone.
    static const bool registered = std::atexit(RunLivingCleanUp) == 0;
    (void)registered;
    living = &cleanUp_;
}

CleanUpAtExit::~CleanUpAtExit()
{
    if (living == &cleanUp_)
        living = nullptr;
}
