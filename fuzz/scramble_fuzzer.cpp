// SPDX-License-Identifier: GPL-3.0-or-later
// Scrambling round trips. Input: the key, a newline, then the text (no newline: the key is
// "quivenor", the key of the stored sample list).
#include "filelist/scramble.h"
#include "fuzz_text.h"

#include <cstddef>
#include <cstdint>

namespace {
void CheckBytes(const QByteArray &plain, const QByteArray &key)
{
    const QByteArray scrambled = ScrambleBytes(plain, key);
    FUZZ_CHECK(scrambled.size() == plain.size(), QString::fromLatin1(plain));
    if (plain.contains('\0'))
        return; // code 0 is outside the routines' range: 0 and 255 scramble alike
    FUZZ_CHECK(!scrambled.contains('\0'), QString::fromLatin1(plain));
    FUZZ_CHECK(UnscrambleBytes(scrambled, key) == plain, QString::fromLatin1(plain));
}

void CheckText(const QString &text, const QString &key)
{
    const QString scrambled = ScrambleText(text, key);
    FUZZ_CHECK(scrambled.size() == text.toUtf8().size(), text);
    if (text.contains(QChar(0)))
        return;
    for (const QChar c : scrambled)
        FUZZ_CHECK(c.unicode() >= 1 && c.unicode() <= 0xFF, text);
    FUZZ_CHECK(UnscrambleText(scrambled, key) == text, text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray key = newline < 0 ? QByteArray("quivenor") : input.left(newline);
    const QByteArray plain = newline < 0 ? input : input.mid(newline + 1);

    CheckBytes(plain, key);
    // fromUtf8 turns malformed sequences into U+FFFD, so the text is valid Unicode.
    CheckText(QString::fromUtf8(plain), QString::fromUtf8(key));
    return 0;
}
