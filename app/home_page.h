// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

/** One chance in a hundred, at start-up, to open the home page in the user's browser. */
struct HomePageVisit
{
    /** A number uniform in [0, 1). */
    std::function<double()> uniform;
    /** Opens an address in the desktop's browser without waiting. */
    std::function<void(const QString &address)> open;

    /** Draws n in 1..100 and opens the home page when n is 7; true when it did. */
    bool OpenHomePageAtRandom() const;
};

/** Draws from a generator seeded with the time of day. */
double UniformFromTimeOfDay();
