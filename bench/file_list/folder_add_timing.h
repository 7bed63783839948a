// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench_timing.h"

#include <QString>

/**
 * The two ways of adding a whole folder, each on a fresh, shown main window whose
 * dialogs are scripted. The time includes the list's layout and first paint after
 * the add; each call checks that exactly the expected number of files was listed.
 */
enum class AddWay {
    FolderButton,
    Drop
};

Cost MeasureAdd(AddWay way, const QString &folder, int expectedFiles);

struct RepaintCounts
{
    int timerRuns = 0; // a 0 ms timer that asks the list for a repaint each time
    int listPaints = 0; // paint events of the list's viewport
};

/** What the event loop served while the add walked the folder (not timed). */
RepaintCounts CountRepaintsDuringAdd(AddWay way, const QString &folder, int expectedFiles);
