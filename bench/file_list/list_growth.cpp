// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_growth.h"

#include "bench_timing.h"
#include "filelist/file_list_model.h"
#include "window/form_fixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QTreeView>

#include <algorithm>

namespace {
// The number of Delete presses; the per-press time divides by it and the final count check expects
// exactly this many items gone.
constexpr int Deletes = 20;

double WallMs(const std::function<void()> &work)
{
    return Measure(work).wallMs;
}

// Twenty tracks per album and a hundred albums per artist, with album numbers running on across
// artists: i = 4321 gives "Artist 2/Album 216/track 1.mp3".
QStringList MakePaths(int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/music/Artist %1/Album %2/track %3.mp3").arg(i / 2000).arg(i / 20).arg(i % 20);
    return paths;
}

ListGrowthTimes MeasureOnce(const QStringList &paths)
{
    FormFixture f;
    f.load();
    f.form->show();
    if (!QTest::qWaitForWindowExposed(f.form.get()))
        qFatal("the window did not show");
    FileListModel &list = f.form->fileList();
    auto *view = f.control<QTreeView>("ListView1");
    ListGrowthTimes times;
    times.items = static_cast<int>(paths.size());

    // For 10 paths quarter is 2, so the three ranges are [0, 2), [2, 8) and [8, 10).
    const qsizetype quarter = paths.size() / 4;
    auto appendRange = [&](qsizetype from, qsizetype to) {
        return WallMs([&] {
            for (qsizetype i = from; i < to; ++i)
                list.append(paths[i]);
        });
    };
    const double firstQuarter = appendRange(0, quarter);
    const double middle = appendRange(quarter, paths.size() - quarter);
    const double lastQuarter = appendRange(paths.size() - quarter, paths.size());
    times.appendOneByOne = firstQuarter + middle + lastQuarter;
    // Near 1 when an append costs the same onto a long list as onto an empty one; growth shows up
    // as a larger ratio.
    times.lastQuarterOverFirst = lastQuarter / firstQuarter;
    // The appends alone do not lay out or paint; this flush times the view catching up with the
    // filled list.
    times.layoutAndPaint = WallMs([] { QCoreApplication::processEvents(); });

    // The summed length gives the reads a result that is used, and a zero sum means nothing was
    // read.
    qsizetype characters = 0;
    times.readAll = WallMs([&] {
        // Rows are read from 1 to count(), as text() takes 1-based positions.
        for (int i = 1; i <= list.count(); ++i)
            characters += list.text(i).size();
    });
    if (characters == 0)
        qFatal("nothing read");

    // The second row, so that almost the whole list moves up each time.
    const double allDeletes = WallMs([&] {
        for (int i = 0; i < Deletes; ++i) {
            // Model index 1 is the second row, so every press removes a row near the top.
            view->setCurrentIndex(list.index(1));
            QTest::keyClick(view, Qt::Key_Delete);
            QCoreApplication::processEvents();
        }
    });
    times.deleteNearTop = allDeletes / Deletes;
    if (list.count() != times.items - Deletes)
        qFatal("Delete removed %d items, expected %d", times.items - list.count(), Deletes);

    times.clearList = WallMs([&] {
        f.form->PushButton7_Click();
        QCoreApplication::processEvents();
    });
    if (list.count() != 0)
        qFatal("Clear List left %d items", list.count());
    return times;
}
} // namespace

// Each size gets a fresh path list and fresh windows per repetition; the times keep each field's
// minimum, but the quarter ratio, taken within one run, keeps the median instead.
QList<ListGrowthTimes> MeasureListGrowth(const QList<int> &sizes, int repetitions)
{
    QList<ListGrowthTimes> result;
    for (int size : sizes) {
        const QStringList paths = MakePaths(size);
        ListGrowthTimes best = MeasureOnce(paths);
        std::vector<double> quarterRatios{best.lastQuarterOverFirst};
        for (int r = 1; r < repetitions; ++r) {
            const ListGrowthTimes once = MeasureOnce(paths);
            for (auto field : {&ListGrowthTimes::appendOneByOne, &ListGrowthTimes::layoutAndPaint,
                               &ListGrowthTimes::readAll, &ListGrowthTimes::deleteNearTop, &ListGrowthTimes::clearList})
                best.*field = std::min(best.*field, once.*field);
            quarterRatios.push_back(once.lastQuarterOverFirst);
        }
        best.lastQuarterOverFirst = Median(quarterRatios);
        result.append(best);
    }
    return result;
}
