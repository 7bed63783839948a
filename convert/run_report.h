#pragma once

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
inline constexpr char NotMp3[] = "not an MP3 file";
inline constexpr char Unreadable[] = "could not be read";
inline constexpr char NotStaged[] = "could not be copied into the TEMP folder";
inline constexpr char TempNotCleared[] = "the TEMP folder holds files that could not be removed";
inline constexpr char ToolsNotStarted[] = "the tools could not be started";
inline constexpr char ToolsFailed[] = "the tools failed";
inline constexpr char TookTooLong[] = "took too long";
inline constexpr char OnlyPart[] = "only part of the file could be converted";
inline constexpr char SameResultName[] = "the same result name as an earlier item";
inline constexpr char WouldReplaceSource[] = "its result would replace the file itself";
inline constexpr char IsTemporaryFile[] = "it is one of the conversion's own temporary files";
/** "could not be written (<the system's reason>)" */
QString NotWritten(const QString &why);
/** NotWritten with the system's text for an errno value. */
QString NotWritten(int error);
} // namespace FailureReason

/**
 * The closing message: "Done." and, when some items gave no result, how many of
 * all items and which, each named once with its reason (and how often it was listed).
 */
QString ClosingMessage(int itemCount, const QList<FailedItem> &failed);
