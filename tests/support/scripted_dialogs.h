// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

/**
 * Dialogs that answer from queues filled by a test and remember what was shown.
 * An unanswered input box, file dialog or folder dialog counts as cancelled; an
 * unanswered question as No.
 */
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "error", "message", "question", "input", "open", "folder"
        QString text;
        QString caption;
        QString extra; // preset answer, filter or start folder
    };

    std::deque<QString> inputAnswers;
    std::deque<QStringList> openAnswers;
    std::deque<QString> folderAnswers;
    std::deque<bool> questionAnswers;
    /** When set, the next open-file dialog fails with this error number. */
    int openFailure = 0;
    QList<Shown> shown;
    /** Runs while any dialog is "open", as a user acting in the meantime. */
    std::function<void(const Shown &)> whileShown;

    QStringList errorTexts() const;
    QStringList messageTexts() const;
    int count(const QString &kind) const;

    void errorBox(const QString &text) override;
    void message(const QString &text, const QString &caption) override;
    bool question(const QString &text, const QString &caption) override;
    QString inputBox(const QString &prompt, const QString &caption, const QString &preset) override;
    QStringList openFileNames(const QString &title, const QString &filter) override;
    QString pickFolder(const QString &title, const QString &startFolder) override;

private:
    void record(Shown shown);
};
