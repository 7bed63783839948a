// SPDX-License-Identifier: GPL-3.0-or-later
// Walks a tree of 100,000 files in 5,000 folders the way the folder add does
// (GetSubDirectories2016, then GetFilesInDirectory(folder, "*.*") for every folder)
// and times it against `find DIR -type f` on the same tree, both with a warm cache.
//
//   folder_walk_bench [tree folder] [repetitions]
//
// The tree is generated once (default: <temp>/tallowmere-folder-walk-bench) and
// reused while its completion marker exists.
#include "bench_tree.h"
#include "filelist/folder_enumeration.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int ExpectedFiles = BenchTree::Files;

QTextStream out(stdout);

/** The folder add's walk and listing; returns the number of file names found. */
long WalkAndList(const QString &tree)
{
    ScriptedDialogs dialogs;
    QStringList dirs{tree + QLatin1Char('/')};
    GetSubDirectories2016(dirs, true, dialogs);
    long files = 0;
    for (const QString &entry : std::as_const(dirs)) {
        const FileNameArray names = GetFilesInDirectory(entry.chopped(1), QStringLiteral("*.*"));
        for (int i = 1; i <= names.upperBound(); ++i)
            files += names[i].isEmpty() ? 0 : 1;
    }
    if (dialogs.count(QStringLiteral("error")) != 0)
        qFatal("the walk showed error boxes");
    return files;
}

long FindFiles(const QString &tree, bool count)
{
    QProcess find;
    if (!count)
        find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), {tree, QStringLiteral("-type"), QStringLiteral("f")});
    if (!find.waitForFinished(-1) || find.exitCode() != 0)
        qFatal("find failed");
    return count ? find.readAllStandardOutput().count('\n') : 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString tree = args.size() > 1 ? args[1] : BenchTree::DefaultFolder();
    const int repetitions = args.size() > 2 ? args[2].toInt() : 5;
    BenchTree::Ensure(tree);

    // Warm both and check they see the same files.
    const long found = FindFiles(tree, true);
    const long listed = WalkAndList(tree);
    out << "files: find " << found << ", walk " << listed << Qt::endl;
    if (found != ExpectedFiles || listed != ExpectedFiles)
        qFatal("file counts differ from %d", ExpectedFiles);

    std::vector<double> walkTimes, findTimes;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        WalkAndList(tree);
        walkTimes.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        FindFiles(tree, false);
        findTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double walk = Median(walkTimes);
    const double find = Median(findTimes);
    out << Qt::fixed << qSetRealNumberPrecision(1) << "median of " << repetitions << ": walk + listing " << walk
        << " ms, find -type f " << find << " ms, ratio " << qSetRealNumberPrecision(2) << walk / find << Qt::endl;
    return 0;
}
