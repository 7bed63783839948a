// SPDX-License-Identifier: GPL-3.0-or-later
// The file list at scale, on a shown main window (offscreen):
//  1. the folder add ("*", every file) and the drop of the tree's root folder on a
//     tree of 100,000 files in 5,000 folders, each timed against `find DIR -type f`
//     on the same tree in the same run (warm cache, median of the repetitions, wall
//     and CPU time);
//  2. how often the event loop served a 0 ms timer and repainted the list during
//     the walk, for a fiftieth of the tree and for all of it;
//  3. appending 25k, 50k and 100k items one by one, the view's layout of them,
//     reading every item's text, a Delete near the top and "Clear List": the ratios
//     between the sizes show whether the cost grows linearly (x2 per doubling) or
//     worse (x4 for quadratic).
//
//   file_list_bench [tree folder] [repetitions] [add] [repaint] [growth]
//
// Naming one or more of the three parts runs only those. The tree is generated once
// (default: the folder walk benchmark's tree, same layout) and reused while its
// completion marker exists.
#include "bench_timing.h"
#include "bench_tree.h"
#include "folder_add_timing.h"
#include "list_growth.h"

#include <QApplication>
#include <QTextStream>

#include <algorithm>

namespace {
constexpr double TargetRatio = 4.0;

QTextStream out(stdout);

void ReportAddTimes(const QString &tree, int repetitions)
{
    // Warm the cache and the code paths once.
    MeasureFind(tree);
    MeasureAdd(AddWay::FolderButton, tree, BenchTree::Files);

    std::vector<double> findWall, findCpu;
    std::vector<double> wall[2], cpu[2];
    const AddWay ways[2] = {AddWay::FolderButton, AddWay::Drop};
    for (int i = 0; i < repetitions; ++i) {
        const Cost find = MeasureFind(tree);
        findWall.push_back(find.wallMs);
        findCpu.push_back(find.cpuMs);
        for (int w = 0; w < 2; ++w) {
            const Cost add = MeasureAdd(ways[w], tree, BenchTree::Files);
            wall[w].push_back(add.wallMs);
            cpu[w].push_back(add.cpuMs);
        }
    }
    const double findWallMs = Median(findWall);
    const double findCpuMs = Median(findCpu);
    out << "Adding " << BenchTree::Files << " files in " << BenchTree::Folders << " folders, median of " << repetitions
        << " (wall ms / CPU ms):\n";
    out << "  find -type f        " << findWallMs << " / " << findCpuMs << '\n';
    const char *labels[2] = {"folder add (\"*\")  ", "drop of the folder"};
    for (int w = 0; w < 2; ++w) {
        const double wallRatio = Median(wall[w]) / findWallMs;
        out << "  " << labels[w] << "  " << Median(wall[w]) << " / " << Median(cpu[w]) << "   ratio to find: wall "
            << wallRatio << ", CPU " << Median(cpu[w]) / findCpuMs
            << (wallRatio < TargetRatio ? "  (wall under 4)" : "  (wall ABOVE 4)") << '\n';
    }
    out.flush();
}

void ReportRepaints(const QString &tree)
{
    const QString part = BenchTree::FirstTopFolder(tree);
    const int partFiles = BenchTree::Files / BenchTree::TopFolders;
    out << "Served during the add (0 ms timer runs / list repaints):\n";
    for (AddWay way : {AddWay::FolderButton, AddWay::Drop}) {
        const RepaintCounts small = CountRepaintsDuringAdd(way, part, partFiles);
        const RepaintCounts whole = CountRepaintsDuringAdd(way, tree, BenchTree::Files);
        out << "  " << (way == AddWay::FolderButton ? "folder add" : "drop      ") << "  " << partFiles
            << " files: " << small.timerRuns << " / " << small.listPaints << "    " << BenchTree::Files
            << " files: " << whole.timerRuns << " / " << whole.listPaints << '\n';
        if (small.listPaints == 0 || whole.listPaints <= small.listPaints)
            out << "  the list did not keep repainting during the walk\n";
    }
    out.flush();
}

void ReportGrowth(int repetitions)
{
    const QList<ListGrowthTimes> rows = MeasureListGrowth({25000, 50000, 100000}, repetitions);
    out << "List operations, best of " << repetitions << " (ms; ratio to the size before):\n";
    const QStringList headings{"append 1 by 1", "layout + paint", "read all text(i)", "Delete near top", "Clear List"};
    out << "  items ";
    for (const QString &heading : headings)
        out << "  " << heading.leftJustified(16);
    out << '\n';
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ListGrowthTimes &row = rows[i];
        out << "  " << qSetFieldWidth(6) << row.items << qSetFieldWidth(0);
        const double values[] = {row.appendOneByOne, row.layoutAndPaint, row.readAll, row.deleteNearTop, row.clearList};
        const ListGrowthTimes *before = i > 0 ? &rows[i - 1] : nullptr;
        const double previous[]
            = {before ? before->appendOneByOne : 0, before ? before->layoutAndPaint : 0, before ? before->readAll : 0,
               before ? before->deleteNearTop : 0, before ? before->clearList : 0};
        for (int c = 0; c < 5; ++c) {
            QString cell = QString::number(values[c], 'f', 3);
            if (before)
                cell += QStringLiteral(" (x%1)").arg(values[c] / previous[c], 0, 'f', 2);
            out << "  " << cell.leftJustified(16);
        }
        out << '\n';
    }
    // Cost per item of the largest size against the smallest: 1 for linear growth.
    const ListGrowthTimes &first = rows.first(), &last = rows.last();
    const double scale = static_cast<double>(last.items) / first.items;
    out << "  per item, " << last.items << " vs " << first.items << ":";
    const double perItem[]
        = {last.appendOneByOne / first.appendOneByOne, last.layoutAndPaint / first.layoutAndPaint,
           last.readAll / first.readAll, last.deleteNearTop / first.deleteNearTop, last.clearList / first.clearList};
    for (double ratio : perItem)
        out << " x" << ratio / scale;
    out << "\n  the last quarter of the " << last.items << " appends, onto " << last.items - last.items / 4
        << " items, took x" << last.lastQuarterOverFirst
        << " the time of the first quarter onto none (median; 1 when an append does not depend on the list's size)";
    out << "\n  (linear growth doubles each time: x2, and keeps the cost per item: x1; quadratic would give x4)\n";
    out.flush();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString tree = args.size() > 1 ? args[1] : BenchTree::DefaultFolder();
    const int repetitions = args.size() > 2 ? args[2].toInt() : 5;
    const QStringList parts = args.mid(3);
    auto wanted = [&](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    out << Qt::fixed << qSetRealNumberPrecision(2);

    // The list sizes are compared first, on a fresh heap: after the adds, the freed
    // memory would serve the small sizes and leave only the largest to touch new
    // pages. These runs are short, and more of them find an undisturbed one on a
    // busy machine.
    if (wanted("growth"))
        ReportGrowth(std::max(repetitions, 9));
    if (wanted("add") || wanted("repaint"))
        BenchTree::Ensure(tree);
    if (wanted("add"))
        ReportAddTimes(tree, repetitions);
    if (wanted("repaint"))
        ReportRepaints(tree);
    return 0;
}
