// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

/**
 * Every modal dialog of the application. The window owns the real implementation;
 * tests install one that answers from a script.
 */
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    /** The error box: caption "Application Error", warning icon, OK only. */
    virtual void errorBox(const QString &text) = 0;
    /** A message with an OK button only and no icon. */
    virtual void message(const QString &text, const QString &caption) = 0;
    /** A Yes/No question without icon, Yes being the default; true for Yes. */
    virtual bool question(const QString &text, const QString &caption) = 0;
    /** A text input box; the empty string when cancelled. */
    virtual QString inputBox(const QString &prompt, const QString &caption, const QString &preset) = 0;
    /** The open-file dialog with multiple selection: the full paths picked, empty when cancelled. */
    virtual QStringList openFileNames(const QString &title, const QString &filter) = 0;
    /** The folder dialog opened at startFolder (empty: its own start); the empty string when cancelled. */
    virtual QString pickFolder(const QString &title, const QString &startFolder) = 0;
};
