// SPDX-License-Identifier: GPL-3.0-or-later
#include "scramble.h"

#include <QCoreApplication>

namespace {
// Long texts keep the window responsive without paying for a yield per character.
constexpr qsizetype YieldInterval = 4096;

template<class Shift> QByteArray Transform(QByteArrayView input, QByteArrayView key, Shift shift)
{
    QByteArray output(input.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < input.size(); ++i) {
        // Yields once per 4096 bytes, at bytes 4095, 8191 and so on.
        if (i % YieldInterval == YieldInterval - 1)
            QCoreApplication::processEvents();
        const int c = static_cast<unsigned char>(input[i]);
        // The key repeats cyclically over the input; an empty key shifts every byte by 0.
        const int k = key.isEmpty() ? 0 : static_cast<unsigned char>(key[i % key.size()]);
        output[i] = static_cast<char>(shift(c, k));
    }
    return output;
}
} // namespace

QByteArray ScrambleBytes(QByteArrayView plain, QByteArrayView key)
{
    return Transform(plain, key, [](int c, int k) {
        const int v = c + k;
        // Wraps within 1..255: 200 with key code 100 gives 300, which is stored as 45.
        return v > 255 ? v - 255 : v;
    });
}

QByteArray UnscrambleBytes(QByteArrayView scrambled, QByteArrayView key)
{
    return Transform(scrambled, key, [](int c, int k) {
        const int v = c - k;
        // Undoes the shift: 45 with key code 100 gives -55, which becomes 200 again.
        return v < 1 ? v + 255 : v;
    });
}

QString ScrambleText(const QString &text, const QString &key)
{
    return QString::fromLatin1(ScrambleBytes(text.toUtf8(), key.toUtf8()));
}

QString UnscrambleText(const QString &text, const QString &key)
{
    // toLatin1 recovers the codes exactly, since ScrambleText made each one a character below
    // U+0100.
    return QString::fromUtf8(UnscrambleBytes(text.toLatin1(), key.toUtf8()));
}
