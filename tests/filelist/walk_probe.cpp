// SPDX-License-Identifier: GPL-3.0-or-later
// Walks the folders given as arguments and prints the resulting collection, one
// entry a line, then the number of error boxes; lets a test run the walk as
// another user.
#include "filelist/folder_enumeration.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList dirs = app.arguments().mid(1);
    ScriptedDialogs dialogs;
    GetSubDirectories2016(dirs, true, dialogs);
    QTextStream out(stdout);
    for (const QString &dir : std::as_const(dirs))
        out << dir << '\n';
    out << "error boxes: " << dialogs.count(QStringLiteral("error")) << '\n';
    return 0;
}
