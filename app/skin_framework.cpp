// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin_framework.h"

#include "base/app_error.h"

#include <QFile>
#include <QWidget>

#include <cerrno>

SkinFramework::SkinFramework(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("SkinFramework1"));
}

// A permission failure on open becomes EACCES and any other open failure ENOENT, both through
// AppError::fromErrno; a read error is a device error. The sheet is replaced only after a whole
// read, so a failed load keeps the previous one.
void SkinFramework::LoadSkin(const QString &path, const QString &)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AppError::fromErrno(file.error() == QFileDevice::PermissionsError ? EACCES : ENOENT);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(ErrorNumber::DeviceIoError);
    styleSheet_ = QString::fromUtf8(bytes);
}

void SkinFramework::ApplyWindow(QWidget *window) const
{
    window->setStyleSheet(styleSheet_);
}
