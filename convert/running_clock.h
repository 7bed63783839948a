// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>

/**
 * Counts how long a step of the run has been going, leaving out the time spent handling the
 * window's events. A question box or a file dialog opened meanwhile runs its own event loop
 * inside that handling, and the run waits for it: a limit on the step must not count the pause.
 */
class RunningClock
{
public:
    RunningClock();

    /** Handles the window's pending events; the time they take is not counted. */
    void handleEvents();
    qint64 elapsedMilliseconds() const { return timer_.elapsed() - paused_; }

private:
    QElapsedTimer timer_;
    qint64 paused_ = 0;
};
