// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/dialogs.h"

namespace cli {

/**
 * The dialogs of a program without a window: the folder walk's error box becomes a line on
 * standard error, and nothing ever asks a question.
 */
class ConsoleDialogs : public Dialogs
{
public:
    void errorBox(const QString &text) override;
    void message(const QString &text, const QString &caption) override;
    bool question(const QString &text, const QString &caption) override;
    QString inputBox(const QString &prompt, const QString &caption, const QString &preset) override;
    QStringList openFileNames(const QString &title, const QString &filter) override;
    QString pickFolder(const QString &title, const QString &startFolder) override;
};

} // namespace cli
