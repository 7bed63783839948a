// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_name_pattern.h"

namespace {
// Greedy match that backtracks to the last "*"; the pattern is already case-folded.
bool Matches(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    // star holds the pattern position of the latest "*", or -1 before any; resume is the name
    // position where that star's run currently ends.
    qsizetype star = -1;
    qsizetype resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (star >= 0) {
            // A mismatch after a star makes that star absorb one more name character: "a*c" on
            // "abbc" tries "c" against the first "b", then the second "b", then the final "c",
            // which matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left once the name is used up match nothing, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// Character by character, as names are compared, so both sides fold alike.
QString CaseFolded(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded)
        c = c.toCaseFolded();
    return folded;
}
} // namespace

FileNamePattern::FileNamePattern(const QString &pattern)
    : folded_(CaseFolded(pattern))
    , matchesEverything_(pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
    , optionalExtension_(pattern.endsWith(QLatin1String(".*")))
{ }

bool FileNamePattern::matches(QStringView name) const
{
    if (matchesEverything_)
        return true;
    if (Matches(folded_, name))
        return true;
    // chopped(2) drops the ".*", so "song.*" first fails on "song" and then "song" matches it.
    return optionalExtension_ && !name.contains(QLatin1Char('.')) && Matches(QStringView(folded_).chopped(2), name);
}
