// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

/** What work off the window's thread counts as it goes (bytes read, say), so a slow read is told from a stalled one. */
using ProgressCounter = std::atomic<qint64>;

/**
 * Runs `work` on a thread of its own while the window goes on handling its events, until the
 * work returns or until it has counted no progress for `stallMilliseconds` of running time
 * (time in a question box not counted). A read of a FIFO or of a stalled mount can block for
 * good: such work is left behind to end on its own, so it must own everything it touches
 * (captured by value or through shared pointers), never the caller's locals. Rethrows what the
 * work threw. False when it stalled.
 */
bool RunOffWindowThread(std::function<void(ProgressCounter &progress)> work, int stallMilliseconds);
