// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the files the application looks for beside its executable and the
// application icon:
//   tallowmere_artwork <application folder> <icon folder> <icon size>...
// writes HAND-M.CUR and drag.ico into the application folder, and
// tallowmere-<size>.png for each icon size plus icon.png (the largest) into the icon folder.
// The build gives the sizes, from the one list that also installs the icons.
#include "application_icon.h"
#include "carried_item.h"
#include "hand_cursor.h"
#include "icon_file.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "tallowmere_artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WritePng(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "tallowmere_artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QList<int> iconSizes;
    for (int i = 3; i < argc; ++i)
        iconSizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (argc < 4 || iconSizes.contains(0)) {
        std::fprintf(stderr, "usage: tallowmere_artwork <application folder> <icon folder> <icon size>...\n");
        return 2;
    }
    std::sort(iconSizes.begin(), iconSizes.end());
    const QDir applicationFolder(QString::fromLocal8Bit(argv[1]));
    const QDir iconFolder(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(applicationFolder.path()) || !QDir().mkpath(iconFolder.path())) {
        std::fprintf(stderr, "tallowmere_artwork: cannot create the output folders\n");
        return 1;
    }

    bool written = WriteBytes(applicationFolder.filePath(QStringLiteral("HAND-M.CUR")),
                              IconFileBytes(DrawHandCursor(), IconFileKind::Cursor, HandCursorHotspot()));
    written = WriteBytes(applicationFolder.filePath(QStringLiteral("drag.ico")),
                         IconFileBytes(DrawCarriedItem(), IconFileKind::Icon))
        && written;
    for (const int size : std::as_const(iconSizes)) {
        const QImage icon = DrawApplicationIcon(size);
        written = WritePng(icon, iconFolder.filePath(QStringLiteral("tallowmere-%1.png").arg(size))) && written;
        if (size == iconSizes.last())
            written = WritePng(icon, iconFolder.filePath(QStringLiteral("icon.png"))) && written;
    }
    return written ? 0 : 1;
}
