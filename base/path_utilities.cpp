// SPDX-License-Identifier: GPL-3.0-or-later
#include "path_utilities.h"

// The separator is kept, so "a/b/c.mp3" gives "a/b/" and a file name can be appended directly.
// "/x" gives "/".
QString GetFolderPart(const QString &path, PathStyle style)
{
    const qsizetype last = path.lastIndexOf(QLatin1Char(SeparatorOf(style)));
    return last < 0 ? QString() : path.left(last + 1);
}

QString GetFileNamePart(const QString &path, PathStyle style)
{
    const qsizetype last = path.lastIndexOf(QLatin1Char(SeparatorOf(style)));
    return last < 0 ? path : path.mid(last + 1);
}

// Requiring dot >= 1 keeps a leading-dot name whole, so ".hidden" stays as it is. "a.b/c" becomes
// "a".
QString StripExtension(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot >= 1 ? text.left(dot) : text;
}

namespace {
// After a separator is appended, a following separator is skipped, so each pair loses one. For
// "a///b": i=1 appends '/' and skips i=2, then i=3 appends '/', giving "a//b".
QString CollapsePairs(QStringView text, QChar separator)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text[i]);
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator)
            ++i;
    }
    return result;
}
} // namespace

QString NormalizePath(const QString &path, PathStyle style)
{
    const QChar separator = QLatin1Char(SeparatorOf(style));
    if (!path.startsWith(separator))
        return CollapsePairs(path, separator);
    // rest moves past the whole leading run, so in POSIX style "///x" and "/x" both become "/x".
    qsizetype rest = 1;
    while (rest < path.size() && path[rest] == separator)
        ++rest;
    const QString prefix = style == PathStyle::Windows ? QStringLiteral("\\\\") : QStringLiteral("/");
    return prefix + CollapsePairs(QStringView(path).mid(rest), separator);
}

QString ExpandHomeFolder(const QString &path, const QString &homeFolder, PathStyle style)
{
    const QChar separator = QLatin1Char(SeparatorOf(style));
    const bool startsWithHome = path == QLatin1String("~") || path.startsWith(QLatin1Char('~') + separator);
    if (!startsWithHome || homeFolder.isEmpty())
        return path;
    // A home folder given with its trailing separator ("/" itself) must not double it.
    const QString home = homeFolder.endsWith(separator) ? homeFolder.chopped(1) : homeFolder;
    // mid(1) drops only the tilde and keeps its separator. With home "/home/x/" chopped to
    // "/home/x", "~/Music" becomes "/home/x" + "/Music".
    return home + path.mid(1);
}
