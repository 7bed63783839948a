// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <vector>

/** Wall-clock and CPU (user + system) time of one piece of work, milliseconds. */
struct Cost
{
    double wallMs = 0;
    double cpuMs = 0;
};

double Median(std::vector<double> values);

/** The cost of one call of work in this process. */
Cost Measure(const std::function<void()> &work);

/** Warm cache: find DIR -type f with its output discarded; the CPU time is find's own. */
Cost MeasureFind(const QString &tree);
