// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

/** Times for one list size on a shown main window, milliseconds. */
struct ListGrowthTimes
{
    int items = 0;
    double appendOneByOne = 0; // FileListModel::append(QString) per item
    // The time of the last quarter of those appends (onto three quarters of the items)
    // over that of the first (onto none), within one run; the median over the runs.
    double lastQuarterOverFirst = 0;
    double layoutAndPaint = 0; // the view's layout and paint of the filled list
    double readAll = 0; // FileListModel::text(i) for every i, as the conversion reads
    double deleteNearTop = 0; // one Delete key press on the second row, then layout and paint
    double clearList = 0; // "Clear List", then layout and paint
};

/**
 * The best of the repetitions for each size (the least disturbed run shows the
 * cost itself, which is what the growth from size to size is about).
 */
QList<ListGrowthTimes> MeasureListGrowth(const QList<int> &sizes, int repetitions);
