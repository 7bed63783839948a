// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_store.h"

#include <QSettings>

std::unique_ptr<QSettings> OpenUserSettingsStore(const QString &applicationName)
{
    // With an organisation and no application name, Qt keeps the values in
    // $XDG_CONFIG_HOME/<organisation>.conf.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, applicationName);
}
