// SPDX-License-Identifier: GPL-3.0-or-later
#include "posix_words.h"

namespace {
bool IsPlainWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'.'
        || u == u'/' || u == u'-';
}
} // namespace

std::optional<QList<QStringList>> SplitPosixCommands(const QString &script)
{
    QList<QStringList> commands;
    QStringList words;
    QString word;
    bool inWord = false; // '' is a word too, so emptiness cannot tell
    // Called at a blank, a newline and the end; a word is kept only when something started it, so
    // a run of blanks adds no empty words while '' adds one.
    const auto endWord = [&] {
        if (inWord)
            words.append(word);
        word.clear();
        inWord = false;
    };
    // A command is kept only when it has words, so empty lines such as the two in "\n\n./x" add no
    // empty command.
    const auto endCommand = [&] {
        endWord();
        if (!words.isEmpty())
            commands.append(words);
        words.clear();
    };

    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c == u' ' || c == u'\t') {
            endWord();
        } else if (c == u'\n') {
            endCommand();
        } else if (c == u'\'') {
            // Quoted text is taken literally up to the next quote, with no escapes inside; because
            // inWord stays set, 'd'\''e' joins its three parts into d'e.
            const qsizetype close = script.indexOf(u'\'', i + 1);
            if (close < 0)
                return std::nullopt;
            word += QStringView(script).mid(i + 1, close - i - 1);
            inWord = true;
            // The loop's ++i then steps past the closing quote.
            i = close;
        } else if (c == u'\\') {
            // A backslash before a newline joins lines; the subset has no use for that.
            if (i + 1 >= script.size() || script[i + 1] == u'\n')
                return std::nullopt;
            // The escaped character is taken as it is, even one that would be refused unquoted: \;
            // gives ';'.
            word += script[++i];
            inWord = true;
        } else if (IsPlainWordCharacter(c)) {
            word += c;
            inWord = true;
        } else {
            return std::nullopt;
        }
    }
    // A last command with no final newline is still kept.
    endCommand();
    return commands;
}
