// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/run_report.h"

#include <QHash>

#include <algorithm>

namespace {
constexpr int MaxFailedNamesShown = 10;
} // namespace

QString FailureReason::TempNotCleared(const QString &folder, const QString &file, const QString &owner)
{
    return QStringLiteral("the TEMP folder %1 holds %2 of %3, which could not be removed").arg(folder, file, owner);
}

QString ShortenedInTheMiddle(const QString &text, int length)
{
    if (length <= 0 || text.size() <= length)
        return text;
    // The end (the file name) says more than the start: it gets the larger part.
    const int kept = std::max(length - 1, 2);
    const int head = kept / 3;
    return text.left(head) + QChar(0x2026) + text.right(kept - head);
}

QString FailureReason::NotWritten(const QString &why)
{
    return QStringLiteral("could not be written (%1)").arg(why);
}

QString FailureReason::NotWritten(int error)
{
    return NotWritten(qt_error_string(error));
}

QString ClosingMessage(int itemCount, const QList<FailedItem> &failed, int lineLength)
{
    QString text = QStringLiteral("Done.");
    if (failed.isEmpty())
        return text;

    // A source listed more than once is named once, in the place of its first failure.
    QList<FailedItem> distinct;
    QHash<QString, int> timesListed;
    for (const FailedItem &item : failed) {
        if (timesListed[item.source]++ == 0)
            distinct << item;
    }

    text += QStringLiteral("\r\r%1 of %2 files could not be converted:").arg(failed.size()).arg(itemCount);
    for (qsizetype i = 0; i < distinct.size() && i < MaxFailedNamesShown; ++i) {
        // The reason can wrap at its spaces; a path cannot.
        text += QLatin1Char('\r') + ShortenedInTheMiddle(distinct[i].source, lineLength) + QStringLiteral(": ")
            + distinct[i].reason;
        if (const int times = timesListed.value(distinct[i].source); times > 1)
            text += QStringLiteral(" (listed %1 times)").arg(times);
    }
    if (distinct.size() > MaxFailedNamesShown)
        text += QStringLiteral("\r... and %1 more").arg(distinct.size() - MaxFailedNamesShown);
    return text;
}
