// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_tree.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace BenchTree {
namespace {
// Numbers are zero-padded to two digits: a = 7 gives "Artist 07".
QString TopFolder(const QString &tree, int a)
{
    return QStringLiteral("%1/Artist %2").arg(tree).arg(a, 2, 10, QLatin1Char('0'));
}

// Creates empty files "track 00.mp3" to "track 19.mp3"; opening for writing is enough to create
// each one.
void Fill(const QString &folder)
{
    for (int i = 0; i < FilesPerFolder; ++i) {
        QFile file(QStringLiteral("%1/track %2.mp3").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(file.fileName()));
    }
}
} // namespace

QString DefaultFolder()
{
    return QDir::tempPath() + QStringLiteral("/tallowmere-folder-walk-bench");
}

void Ensure(const QString &tree)
{
    // The marker is a sibling file named after the tree, not a file inside it.
    const QString marker = tree + QStringLiteral(".complete");
    if (QFile::exists(marker))
        return;
    QTextStream(stdout) << "generating " << Files << " files in " << tree << " ..." << Qt::endl;
    // A tree without its marker may be half generated, so it is removed and built again.
    QDir(tree).removeRecursively();
    for (int a = 0; a < TopFolders; ++a) {
        const QString top = TopFolder(tree, a);
        for (int b = 0; b < FoldersEach; ++b) {
            const QString album = QStringLiteral("%1/Album %2").arg(top).arg(b, 2, 10, QLatin1Char('0'));
            if (!QDir().mkpath(album))
                qFatal("cannot create %s", qPrintable(album));
            Fill(album);
        }
        // Top folders hold files too, which is why they count among Folders.
        Fill(top);
    }
    // Written only after every folder is filled, so an interrupted generation leaves no marker and
    // the next call rebuilds.
    QFile(marker).open(QIODevice::WriteOnly);
}

QString FirstTopFolder(const QString &tree)
{
    return TopFolder(tree, 0);
}
} // namespace BenchTree
