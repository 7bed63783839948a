// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QSettings;

/**
 * The platform's per-user settings store for an application name: the registry key
 * that earlier Windows versions used, or an INI file "<name>.conf" in the user's
 * configuration folder ($XDG_CONFIG_HOME, else ~/.config).
 */
std::unique_ptr<QSettings> OpenUserSettingsStore(const QString &applicationName);
