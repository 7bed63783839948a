// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "app_error.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <cmath>

AppSettings::AppSettings()
    : store_(OpenUserSettingsStore(QString::fromLatin1(ApplicationName)))
{
    keepCopyIfDamaged();
}

AppSettings::AppSettings(const QString &iniFile)
    : store_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
    keepCopyIfDamaged();
}

AppSettings::~AppSettings() = default;

namespace {
QString PathOf(const QString &key)
{
    return QLatin1String(AppSettings::Section) + QLatin1Char('/') + key;
}

// The store's status tells only that its file could not be read or written: opening the file as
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

/** True when the INI file holds a line that is neither a group, a key with its value nor blank. */
bool HasLinesTheStoreDrops(const QString &file)
{
    QFile ini(file);
    if (!QFileInfo(file).isFile() || !ini.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = ini.readAll().split('\n');
    return std::any_of(lines.begin(), lines.end(), [](const QByteArray &line) {
        const QByteArray text = line.trimmed();
        return !text.isEmpty() && !(text.startsWith('[') && text.endsWith(']')) && !text.contains('=');
    });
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

void AppSettings::keepCopyIfDamaged()
{
    // A file with lines that are no settings (a note or comment added by hand, or damage) is
    // read without them, and the first write rewrites it whole: a copy of it as it was stays
    // beside it.
    const QString file = store_->fileName();
    if (store_->status() != QSettings::FormatError && !HasLinesTheStoreDrops(file))
        return;
    const QString copy = file + QLatin1String(DamagedCopySuffix);
    QFile::remove(copy);
    QFile::copy(file, copy);
}

bool AppSettings::reachedStore() const
{
    switch (store_->status()) {
    case QSettings::NoError: return true;
    case QSettings::FormatError:
        // A fault met in reading the store, which the status keeps: the write failed only
        // when the file cannot be written.
        return WhyNotWritable(store_->fileName()).isEmpty();
    default: return false;
    }
}

void AppSettings::write(const QString &key, const QString &value)
{
    // The store keeps what it could not write, so reads in this run still give it back.
    store_->setValue(PathOf(key), value);
    store_->sync();
    if (writeFailureReported_ || !writeFailureHandler_ || reachedStore())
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
