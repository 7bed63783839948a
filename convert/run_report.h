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
/** "could not be read (<the system's reason>)" */
QString Unreadable(int error);
/** A listed name that holds bytes that are not UTF-8 reaches the list changed, and so names no file. */
inline constexpr QLatin1String
    NameNotUtf8("could not be read (its name is not valid UTF-8, which the window cannot open)");
inline constexpr QLatin1String NotRegularFile("not a regular file (a pipe or a device is not read)");
/** "reading it stopped: nothing came for <seconds> seconds" */
QString SourceStalled(int seconds);
/** "could not be copied into the TEMP folder <folder> (<the system's reason>)" */
QString NotStaged(const QString &tempFolder, int error);
/** "the TEMP folder <folder> did not answer for <seconds> seconds" */
QString TempStalled(const QString &tempFolder, int seconds);
/** The tools failed where the TEMP folder had too little room for the decoded audio. */
QString TempTooSmall(const QString &tempFolder, qint64 freeBytes, qint64 neededBytes);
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
/** NotWritten where the file system refused the result's name for characters it does not allow. */
QString NameNotAllowed(const QString &characters);
} // namespace FailureReason

/** How many failed items the closing message names; the rest are counted, and listed in a file. */
inline constexpr int MaxFailedNamesShown = 10;

/**
 * The closing message: "Done." and, when some items gave no result, how many of
 * all items and which, each named once with its reason (and how often it was listed).
 * A path longer than lineLength characters (0: no limit) is shortened in the middle,
 * keeping its start and its file name, to fit on a line; the reason after it can wrap.
 * Past MaxFailedNamesShown items the rest are counted, and `fullListFile`, when given,
 * is named as the place where every one of them can be read.
 */
QString ClosingMessage(int itemCount, const QList<FailedItem> &failed, int lineLength = 0,
                       const QString &fullListFile = {});

/** Every failed item on a line of its own, "<path>: <reason>", for the full list's file. */
QString FailedItemsList(const QList<FailedItem> &failed);

/** The text with its middle replaced by "…" so that it is at most `length` characters long. */
QString ShortenedInTheMiddle(const QString &text, int length);
