// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_dialogs.h"

#include "base/app_error.h"

#include <utility>

namespace {
// Takes the next scripted answer, or the fallback once the queue runs dry, so unscripted dialogs
// answer no, empty text, no files or no folder.
template<class T> T TakeOr(std::deque<T> &queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}
} // namespace

QStringList ScriptedDialogs::errorTexts() const
{
    QStringList texts;
    for (const Shown &each : shown)
        if (each.kind == QLatin1String("error"))
            texts << each.text;
    return texts;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Shown &each : shown)
        if (each.kind == QLatin1String("message"))
            texts << each.text;
    return texts;
}

// The kind is compared exactly against "error", "message", "question", "input", "open" or
// "folder".
int ScriptedDialogs::count(const QString &kind) const
{
    int n = 0;
    for (const Shown &each : shown)
        n += each.kind == kind ? 1 : 0;
    return n;
}

// Every dialog records its entry before answering, and whileShown, when set, sees each entry at
// that moment, while the dialog would still be open.
void ScriptedDialogs::record(Shown entry)
{
    shown.append(entry);
    if (whileShown)
        whileShown(entry);
}

void ScriptedDialogs::errorBox(const QString &text)
{
    // Error boxes always carry the caption "Application Error".
    record({QStringLiteral("error"), text, QStringLiteral("Application Error"), {}});
}

void ScriptedDialogs::message(const QString &text, const QString &caption)
{
    record({QStringLiteral("message"), text, caption, {}});
}

bool ScriptedDialogs::question(const QString &text, const QString &caption)
{
    record({QStringLiteral("question"), text, caption, {}});
    return TakeOr(questionAnswers, false);
}

QString ScriptedDialogs::inputBox(const QString &prompt, const QString &caption, const QString &preset)
{
    record({QStringLiteral("input"), prompt, caption, preset});
    return TakeOr(inputAnswers, QString());
}

QStringList ScriptedDialogs::openFileNames(const QString &title, const QString &filter)
{
    record({QStringLiteral("open"), title, {}, filter});
    // std::exchange clears openFailure, so a scripted failure throws only on the next open-file
    // dialog, after that call has been recorded.
    if (const int failure = std::exchange(openFailure, 0))
        throw AppError(failure);
    return TakeOr(openAnswers, QStringList());
}

QString ScriptedDialogs::pickFolder(const QString &title, const QString &startFolder)
{
    // The start folder goes into the extra field, which the folder-picker tests read back.
    record({QStringLiteral("folder"), title, {}, startFolder});
    return TakeOr(folderAnswers, QString());
}
