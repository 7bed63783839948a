// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_path_bytes.h"

#include <QByteArray>

namespace cli {

void AddPathBytes(QJsonObject &object, const QString &key, const std::filesystem::path &path)
{
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    // Qt's decoder turns each invalid sequence, overlong form or surrogate into U+FFFD, so only
    // valid UTF-8 comes back unchanged.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        return;
    object.insert(key + QStringLiteral("_bytes"), QString::fromLatin1(bytes.toBase64()));
}

} // namespace cli
