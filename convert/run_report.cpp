// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/run_report.h"

#include <QHash>

#include <algorithm>

QString FailureReason::TempNotCleared(const QString &folder, const QString &file, const QString &owner)
{
    return QStringLiteral("the TEMP folder %1 holds %2 of %3, which could not be removed").arg(folder, file, owner);
}

QString ShortenedInTheMiddle(const QString &text, int length)
{
    // A length of 0 or less means no limit.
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

QString FailureReason::NameNotAllowed(const QString &characters)
{
    return NotWritten(QStringLiteral("the output folder's file system does not allow %1 in a name").arg(characters));
}

QString FailureReason::Unreadable(int error)
{
    return QStringLiteral("could not be read (%1)").arg(qt_error_string(error));
}

QString FailureReason::SourceStalled(int seconds)
{
    return QStringLiteral("reading it stopped: nothing came for %1 seconds").arg(seconds);
}

QString FailureReason::NotStaged(const QString &tempFolder, int error)
{
    return QStringLiteral("could not be copied into the TEMP folder %1 (%2)").arg(tempFolder, qt_error_string(error));
}

QString FailureReason::TempStalled(const QString &tempFolder, int seconds)
{
    return QStringLiteral("the TEMP folder %1 did not answer for %2 seconds").arg(tempFolder).arg(seconds);
}

QString FailureReason::TempTooSmall(const QString &tempFolder, qint64 freeBytes, qint64 neededBytes)
{
    // Sizes are given in mebibytes to one decimal: 1572864 bytes reads "1.5".
    const auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1); };
    return QStringLiteral("the tools ran out of room in the TEMP folder %1 (%2 MB free; the decoded audio needs about "
                          "%3 MB)")
        .arg(tempFolder, megabytes(freeBytes), megabytes(neededBytes));
}

QString ClosingMessage(int itemCount, const QList<FailedItem> &failed, int lineLength, const QString &fullListFile)
{
    QString text = QStringLiteral("Done.");
    if (failed.isEmpty())
        return text;

    // A source listed more than once is named once, in the place of its first failure.
    QList<FailedItem> distinct;
    QHash<QString, int> timesListed;
    for (const FailedItem &item : failed) {
        // Every failure of a source is counted, but only its first is kept in distinct.
        if (timesListed[item.source]++ == 0)
            distinct << item;
    }

    // The count is of all failures, repeats included, while the lines below name each source once;
    // lines are separated by '\r'.
    text += QStringLiteral("\r\r%1 of %2 files could not be converted:").arg(failed.size()).arg(itemCount);
    for (qsizetype i = 0; i < distinct.size() && i < MaxFailedNamesShown; ++i) {
        // The reason can wrap at its spaces; a path cannot.
        text += QLatin1Char('\r') + ShortenedInTheMiddle(distinct[i].source, lineLength) + QStringLiteral(": ")
            + distinct[i].reason;
        if (const int times = timesListed.value(distinct[i].source); times > 1)
            text += QStringLiteral(" (listed %1 times)").arg(times);
    }
    // The "more" count is of distinct sources beyond MaxFailedNamesShown; the file is named only
    // when a path is given.
    if (distinct.size() > MaxFailedNamesShown) {
        text += QStringLiteral("\r... and %1 more").arg(distinct.size() - MaxFailedNamesShown);
        if (!fullListFile.isEmpty())
            text += QStringLiteral(", every one listed in\r") + fullListFile;
    }
    return text;
}

QString FailedItemsList(const QList<FailedItem> &failed)
{
    QString text;
    // Unlike the closing message, every failure is listed, repeats included, one per '\n'-ended
    // line.
    for (const FailedItem &item : failed)
        text += item.source + QStringLiteral(": ") + item.reason + QLatin1Char('\n');
    return text;
}
