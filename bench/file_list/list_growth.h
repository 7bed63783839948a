#pragma once

#include <QList>

/** Times for one list size on a shown main window, milliseconds. */
struct ListGrowthTimes
{
    int items = 0;
    double appendOneByOne = 0; // FileListModel::append(QString) per item
    double appendFirstQuarter = 0; // the first quarter of those appends, onto an empty list
    double appendLastQuarter = 0; // the last quarter, onto three quarters of the items
    double layoutAndPaint = 0; // the view's layout and paint of the filled list
    double readAll = 0; // FileListModel::text(i) for every i, as the conversion reads
    double deleteNearTop = 0; // one Delete key press on the second row, then layout and paint
    double clearList = 0; // "Clear List", then layout and paint
};

/**
 * The best of the repetitions for each size: the least disturbed run shows the
 * cost itself, which is what the growth from size to size is about.
 */
QList<ListGrowthTimes> MeasureListGrowth(const QList<int> &sizes, int repetitions);
