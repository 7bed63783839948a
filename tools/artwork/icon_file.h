// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>

/** The two kinds of the Windows icon container: .ico files and .cur files. */
enum class IconFileKind : quint16 {
    Icon = 1,
    Cursor = 2
};

/**
 * One picture in the Windows icon container: a 32-bit bitmap with alpha and its
 * one-bit mask. A cursor keeps its hotspot in the directory entry, where an icon
 * keeps its plane and bit counts. Pictures up to 256 x 256 pixels.
 */
QByteArray IconFileBytes(const QImage &picture, IconFileKind kind, QPoint hotspot = {});
