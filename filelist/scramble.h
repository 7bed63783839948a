// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/**
 * Reversible scrambling of single-byte codes 1 to 255 with a cyclic key: each code
 * is shifted by its key code, wrapping within 1..255 (a sum of 256 becomes 1, a
 * difference of 0 becomes 255). Output has one code per input code.
 */
QByteArray ScrambleBytes(QByteArrayView plain, QByteArrayView key);
QByteArray UnscrambleBytes(QByteArrayView scrambled, QByteArrayView key);

/**
 * Text forms used for the stored sample list: the plain text is scrambled as its
 * UTF-8 bytes, so every path survives, and the scrambled codes are carried as the
 * characters U+0001 to U+00FF.
 */
QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &text, const QString &key);
