// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/running_clock.h"

#include <QCoreApplication>

RunningClock::RunningClock()
{
    timer_.start();
}

void RunningClock::handleEvents()
{
    const qint64 before = timer_.elapsed();
    QCoreApplication::processEvents();
    // The time spent handling events, including any nested dialog's own loop, is added to the
    // pause that elapsedMilliseconds subtracts.
    paused_ += timer_.elapsed() - before;
}
