// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "app_error.h"
#include "platform/settings_store.h"

#include <QSettings>

#include <cmath>

AppSettings::AppSettings()
    : store_(OpenUserSettingsStore(QString::fromLatin1(ApplicationName)))
{ }

AppSettings::AppSettings(const QString &iniFile)
    : store_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{ }

AppSettings::~AppSettings() = default;

namespace {
QString PathOf(const QString &key)
{
    return QLatin1String(AppSettings::Section) + QLatin1Char('/') + key;
}
} // namespace

QString AppSettings::read(const QString &key, const QString &defaultValue) const
{
    const QVariant value = store_->value(PathOf(key));
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

QString AppSettings::read(const SettingKey &key) const
{
    return read(QString::fromLatin1(key.name), QString::fromLatin1(key.fallback));
}

void AppSettings::write(const QString &key, const QString &value)
{
    store_->setValue(PathOf(key), value);
    store_->sync();
    if (store_->status() == QSettings::AccessError)
        throw AppError(ErrorNumber::PermissionDenied);
    if (store_->status() != QSettings::NoError)
        throw AppError(ErrorNumber::PathFileAccessError);
}

void AppSettings::writeBoolean(const SettingKey &key, bool value)
{
    write(key, FromBoolean(value));
}

bool AppSettings::ToBoolean(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool numeric = false;
    const double number = trimmed.toDouble(&numeric);
    // toDouble also takes "nan" and "inf", which are no numeric text for a stored Boolean.
    if (!numeric || !std::isfinite(number))
        throw AppError(ErrorNumber::TypeMismatch);
    return number != 0.0;
}

QString AppSettings::FromBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
