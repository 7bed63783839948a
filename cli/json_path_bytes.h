// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>

#include <filesystem>

namespace cli {

/**
 * Beside the member `key`, which holds `path` as text (each byte that is not UTF-8 read as U+FFFD),
 * adds `key`_bytes holding the path's exact bytes in base64 when the path is not valid UTF-8, so a
 * reader can still name the file. A UTF-8 path gets no such member.
 */
void AddPathBytes(QJsonObject &object, const QString &key, const std::filesystem::path &path);

} // namespace cli
