// Walks a tree of 100,000 files in 5,000 folders the way the folder add does
// (GetSubDirectories2016, then GetFilesInDirectory(folder, "*.*") for every folder)
// and times it against `find DIR -type f` on the same tree, both with a warm cache.
//
//   folder_walk_bench [tree folder] [repetitions]
//
// The tree is generated once (default: <temp>/tallowmere-folder-walk-bench) and
// reused while its completion marker exists.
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
constexpr int TopFolders = 50;
constexpr int FoldersEach = 99; // 50 + 50 * 99 = 5,000 folders
constexpr int FilesPerFolder = 20; // 5,000 * 20 = 100,000 files
constexpr int ExpectedFiles = (TopFolders + TopFolders * FoldersEach) * FilesPerFolder;

QTextStream out(stdout);

void Fill(const QString &folder)
{
    for (int i = 0; i < FilesPerFolder; ++i) {
        QFile file(QStringLiteral("%1/track %2.mp3").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(file.fileName()));
    }
}

void EnsureTree(const QString &tree)
{
    const QString marker = tree + QStringLiteral(".complete");
    if (QFile::exists(marker))
        return;
    out << "generating " << ExpectedFiles << " files in " << tree << " ..." << Qt::endl;
    QDir(tree).removeRecursively();
    for (int a = 0; a < TopFolders; ++a) {
        const QString top = QStringLiteral("%1/Artist %2").arg(tree).arg(a, 2, 10, QLatin1Char('0'));
        for (int b = 0; b < FoldersEach; ++b) {
            const QString album = QStringLiteral("%1/Album %2").arg(top).arg(b, 2, 10, QLatin1Char('0'));
            if (!QDir().mkpath(album))
                qFatal("cannot create %s", qPrintable(album));
            Fill(album);
        }
        Fill(top);
    }
    QFile(marker).open(QIODevice::WriteOnly);
}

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
    const QString tree = args.size() > 1 ? args[1] : QDir::tempPath() + QStringLiteral("/tallowmere-folder-walk-bench");
    const int repetitions = args.size() > 2 ? args[2].toInt() : 5;
    EnsureTree(tree);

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
    out << Qt::fixed << qSetRealNumberPrecision(1) << "median of " << repetitions << ": walk + listing "
        << walk << " ms, find -type f " << find << " ms, ratio " << qSetRealNumberPrecision(2) << walk / find
        << Qt::endl;
    return 0;
}
