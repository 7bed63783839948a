// SPDX-License-Identifier: GPL-3.0-or-later
// NormalizePath against a run-by-run reference, and the folder and file-name parts, in both
// path styles for every input.
#include "base/path_utilities.h"
#include "fuzz_text.h"

#include <cstddef>
#include <cstdint>

namespace {
// Each run of n separators becomes ceil(n / 2) of them; a leading run of any length becomes
// the style's root prefix.
QString ReferenceNormalize(const QString &path, PathStyle style)
{
    const QChar separator = QLatin1Char(SeparatorOf(style));
    QString result;
    qsizetype i = 0;
    if (path.startsWith(separator)) {
        result = style == PathStyle::Windows ? QStringLiteral("\\\\") : QStringLiteral("/");
        while (i < path.size() && path[i] == separator)
            ++i;
    }
    while (i < path.size()) {
        if (path[i] != separator) {
            result += path[i++];
            continue;
        }
        qsizetype run = 0;
        while (i < path.size() && path[i] == separator) {
            ++run;
            ++i;
        }
        result += QString((run + 1) / 2, separator);
    }
    return result;
}

void CheckNormalize(const QString &path, PathStyle style)
{
    const QChar separator = QLatin1Char(SeparatorOf(style));
    const QString normal = NormalizePath(path, style);
    FUZZ_CHECK(normal == ReferenceNormalize(path, style), path);
    if (style == PathStyle::Windows)
        FUZZ_CHECK(normal.startsWith(QStringLiteral("\\\\")) == path.startsWith(separator), path);
    else
        FUZZ_CHECK(normal.startsWith(separator) == path.startsWith(separator)
                       && !normal.startsWith(QStringLiteral("//")),
                   path);

    // A result without doubled separators past its prefix is left as it is.
    const qsizetype prefix = style == PathStyle::Windows && normal.startsWith(separator) ? 2 : 0;
    const QString doubled(2, separator);
    if (!QStringView(normal).mid(prefix).contains(doubled))
        FUZZ_CHECK(NormalizePath(normal, style) == normal, path);
}

void CheckParts(const QString &path, PathStyle style)
{
    const QChar separator = QLatin1Char(SeparatorOf(style));
    const QString folder = GetFolderPart(path, style);
    const QString name = GetFileNamePart(path, style);
    FUZZ_CHECK(folder + name == path, path);
    FUZZ_CHECK(!name.contains(separator), path);
    FUZZ_CHECK(folder.isEmpty() ? !path.contains(separator) : folder.endsWith(separator), path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const PathStyle style : {PathStyle::Windows, PathStyle::Posix}) {
        CheckNormalize(path, style);
        CheckParts(path, style);
    }
    return 0;
}
