// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>

/** A list item that the run could not convert, and why, in the words of the closing message. */
struct FailedItem
{
    QString source;
    QString reason;
    friend bool operator==(const FailedItem &, const FailedItem &) = default;
};

/** The reasons the closing message gives for an item without a result. */
namespace FailureReason {
inline constexpr QLatin1String NotMp3("not an MP3 file");
inline constexpr QLatin1String Unreadable("could not be read");
inline constexpr QLatin1String NotStaged("could not be copied into the TEMP folder");
/** "the TEMP folder <folder> holds <file> of <owner>, which could not be removed" */
QString TempNotCleared(const QString &folder, const QString &file, const QString &owner);
inline constexpr QLatin1String ToolsNotStarted("the tools could not be started");
inline constexpr QLatin1String ToolsFailed("the tools failed");
inline constexpr QLatin1String TookTooLong("took too long");
inline constexpr QLatin1String OnlyPart("only part of the file could be converted");
inline constexpr QLatin1String SameResultName("the same result name as an earlier item");
inline constexpr QLatin1String WouldReplaceSource("its result would replace the file itself");
inline constexpr QLatin1String IsTemporaryFile("it is one of the conversion's own temporary files");
/** "could not be written (<the system's reason>)" */
QString NotWritten(const QString &why);
/** NotWritten with the system's text for an errno value. */
QString NotWritten(int error);
} // namespace FailureReason

/**
 * The closing message: "Done." and, when some items gave no result, how many of
 * all items and which, each named once with its reason (and how often it was listed).
 * A path longer than lineLength characters (0: no limit) is shortened in the middle,
 * keeping its start and its file name, to fit on a line; the reason after it can wrap.
 */
QString ClosingMessage(int itemCount, const QList<FailedItem> &failed, int lineLength = 0);

/** The text with its middle replaced by "…" so that it is at most `length` characters long. */
QString ShortenedInTheMiddle(const QString &text, int length);
