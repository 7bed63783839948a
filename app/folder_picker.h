// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/path_style.h"

#include <QString>

class Dialogs;

/**
 * Shows the folder dialog, opened at initialFolder when that folder exists (at the
 * dialog's own start otherwise), and returns the chosen folder without a trailing
 * separator except at a root ("/", "C:\"); the empty string when cancelled.
 */
QString BrowseForFolder(Dialogs &dialogs, const QString &title, const QString &initialFolder,
                        PathStyle style = NativePathStyle);
