// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_timing.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <sys/resource.h>

namespace {
// Sums user and system time as seconds ×1000 plus microseconds ÷1000. For example, 2 s and 500 µs
// give 2000.5 ms.
double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall time comes from nanoseconds ÷1e6. For RUSAGE_CHILDREN, only children reaped while work runs
// add to the CPU difference.
Cost MeasureWith(int who, const std::function<void()> &work)
{
    const double cpuBefore = CpuMs(who);
    QElapsedTimer timer;
    timer.start();
    work();
    const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return {wall, CpuMs(who) - cpuBefore};
}
} // namespace

// Sorts a copy, leaving the caller's vector untouched. For an even count it takes the upper middle
// value: 4 values give index 2. At least one value is needed.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Cost Measure(const std::function<void()> &work)
{
    return MeasureWith(RUSAGE_SELF, work);
}

Cost MeasureFind(const QString &tree)
{
    QProcess find;
    // Discarding the output keeps the reading of a pipe out of the measured cost.
    find.setStandardOutputFile(QProcess::nullDevice());
    // The finished child is reaped inside the measurement, so its CPU time counts.
    return MeasureWith(RUSAGE_CHILDREN, [&] {
        find.start(QStringLiteral("find"), {tree, QStringLiteral("-type"), QStringLiteral("f")});
        // A timeout of -1 waits with no limit. A failed start or a non-zero exit ends the
        // benchmark through qFatal.
        if (!find.waitForFinished(-1) || find.exitCode() != 0)
            qFatal("find failed");
    });
}
