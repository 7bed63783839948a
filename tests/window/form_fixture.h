// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/form1.h"
#include "base/settings.h"
#include "support/scripted_dialogs.h"

#include <QTemporaryDir>

#include <memory>

/**
 * A main window on a private settings file, application folder and desktop folder,
 * with scripted dialogs. Values stored before `load()` are what start-up reads.
 */
class FormFixture
{
public:
    FormFixture();

    QString settingsFile() const { return root.filePath("Marrowind.conf"); }
    QString appFolder() const { return root.filePath("app"); }
    QString desktopFolder() const { return root.filePath("Desktop"); }
    QString stored(const char *key) const;
    void store(const char *key, const QString &value);

    /** Creates the window and runs its start-up sequence. */
    Form1 &load();

    template<class Control> Control *control(const char *name) const
    {
        return form->findChild<Control *>(QLatin1String(name));
    }

    QTemporaryDir root;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppSettings> settings;
    Form1Services services;
    QStringList openedAddresses;
    int endProcessCalls = 0;
    std::unique_ptr<Form1> form;
};
