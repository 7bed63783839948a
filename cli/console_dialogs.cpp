// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/console_dialogs.h"

#include <cstdio>

namespace cli {

void ConsoleDialogs::errorBox(const QString &text)
{
    // Newlines become spaces, so a message of several lines prints as one prefixed line on
    // standard error.
    std::fprintf(stderr, "tallowmere-cli: %s\n",
                 qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

void ConsoleDialogs::message(const QString &text, const QString &)
{
    // The caption is dropped; the text prints as an error line.
    errorBox(text);
}

bool ConsoleDialogs::question(const QString &, const QString &)
{
    // Every question gets "no", since no one is there to answer.
    return false;
}

QString ConsoleDialogs::inputBox(const QString &, const QString &, const QString &)
{
    return {};
}

QStringList ConsoleDialogs::openFileNames(const QString &, const QString &)
{
    // An empty list: no files are picked.
    return {};
}

QString ConsoleDialogs::pickFolder(const QString &, const QString &)
{
    return {};
}

} // namespace cli
