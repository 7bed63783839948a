// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "app_error.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

// The store's status tells only that its file could not be written: opening the file as
// the store would (an existing one in place, a new one through a file beside it) gives
// the system's reason. Nothing is written.
QString WhyNotWritable(const QString &file)
{
    if (QFileInfo::exists(file)) {
        QFile existing(file);
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append))
            return existing.errorString();
    }
    QSaveFile fresh(file);
    if (!fresh.open(QIODevice::WriteOnly))
        return fresh.errorString();
    fresh.cancelWriting();
    return {};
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
    // The store keeps what it could not write, so reads in this run still give it back.
    store_->setValue(PathOf(key), value);
    store_->sync();
    if (store_->status() == QSettings::NoError || writeFailureReported_ || !writeFailureHandler_)
        return;
    writeFailureReported_ = true;
    writeFailureHandler_(store_->fileName(), WhyNotWritable(store_->fileName()));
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
