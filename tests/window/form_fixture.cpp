// SPDX-License-Identifier: GPL-3.0-or-later
#include "form_fixture.h"

#include <QDir>

// Sets up the services a Form1 window runs on: a settings store inside a temporary folder,
// scripted dialogs, empty application and desktop folders, and hooks that record opened addresses
// and end-process requests instead of acting on them. Values written with store() before load()
// are what start-up reads.
FormFixture::FormFixture()
{
    QDir(root.path()).mkpath("app");
    QDir(root.path()).mkpath("Desktop");
    settings = std::make_unique<AppSettings>(settingsFile());
    services.dialogs = &dialogs;
    services.settings = settings.get();
    services.applicationFolder = appFolder();
    services.desktopLookUp = [this] { return desktopFolder(); };
    services.homePage.uniform = [] { return 0.5; };
    services.homePage.open = [this](const QString &address) { openedAddresses << address; };
    services.endProcess = [this] { ++endProcessCalls; };
}

QString FormFixture::stored(const char *key) const
{
    // "<absent>" comes back for keys never written, so tests can tell a missing key from an empty
    // value.
    return settings->read(QLatin1String(key), QStringLiteral("<absent>"));
}

void FormFixture::store(const char *key, const QString &value)
{
    settings->write(QLatin1String(key), value);
}

Form1 &FormFixture::load()
{
    form = std::make_unique<Form1>(services);
    form->Form_Load();
    return *form;
}
