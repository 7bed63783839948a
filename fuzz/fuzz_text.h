// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fuzz_check.h"

#include <QString>

// The text with every character outside printable ASCII written as \uXXXX.
inline std::string FuzzDetail(const QString &text)
{
    std::string shown;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\')
            shown += static_cast<char>(c.unicode());
        else
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
    }
    return shown;
}
