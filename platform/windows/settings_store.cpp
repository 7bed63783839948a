// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_store.h"

#include <QSettings>

std::unique_ptr<QSettings> OpenUserSettingsStore(const QString &applicationName)
{
    // The key under which earlier versions stored their values, so they are read again.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\")
                                           + applicationName,
                                       QSettings::NativeFormat);
}
