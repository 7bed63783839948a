// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

/**
 * While it lives, exit() runs `cleanUp` before the process ends: Qt's X11 platform calls
 * exit(1) when the connection to the display breaks, past the window's close. Ending the
 * process otherwise (the window's close ends it with _Exit, main returns after this is
 * destroyed) does not run it. One at a time; exit() must come from the thread that made it.
 */
class CleanUpAtExit
{
public:
    explicit CleanUpAtExit(std::function<void()> cleanUp);
    ~CleanUpAtExit();
    CleanUpAtExit(const CleanUpAtExit &) = delete;
    CleanUpAtExit &operator=(const CleanUpAtExit &) = delete;

private:
    std::function<void()> cleanUp_;
};
