// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/path_style.h"

#include <QString>

#include <functional>

/**
 * The user's desktop folder with one trailing separator. `lookUp` gives the
 * platform's path, empty when the platform knows none; then the folder cannot be
 * formed (invalid procedure call, error 5).
 */
QString GetDesktopFolder(const std::function<QString()> &lookUp, PathStyle style = NativePathStyle);
