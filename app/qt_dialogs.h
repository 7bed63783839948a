// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/dialogs.h"

#include <QPointer>
#include <QWidget>

/** The real dialogs: Qt's message boxes, input box and file and folder dialogs. */
class QtDialogs : public Dialogs
{
public:
    // The owner may be null here; dialogs then have no parent until setOwner gives them one.
    explicit QtDialogs(QWidget *owner = nullptr);
    void setOwner(QWidget *owner) { owner_ = owner; }

    void errorBox(const QString &text) override;
    void message(const QString &text, const QString &caption) override;
    bool question(const QString &text, const QString &caption) override;
    QString inputBox(const QString &prompt, const QString &caption, const QString &preset) override;
    QStringList openFileNames(const QString &title, const QString &filter) override;
    QString pickFolder(const QString &title, const QString &startFolder) override;

private:
    // QPointer turns null when the owner widget is destroyed, so later dialogs open without a
    // parent instead of with a dangling one.
    QPointer<QWidget> owner_;
};
