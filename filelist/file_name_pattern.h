// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

/**
 * A file-name pattern as the Windows directory search reads it: "*" stands for any
 * run of characters, "?" for one, letters match without regard to case, "*" and
 * "*.*" match every name, and a pattern ending in ".*" also matches a name without
 * a dot when the part before ".*" matches it ("song.*" matches "song").
 */
class FileNamePattern
{
public:
    explicit FileNamePattern(const QString &pattern);

    bool matches(QStringView name) const;

private:
    QString folded_;
    bool matchesEverything_ = false;
    bool optionalExtension_ = false;
};
