// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;

/** The list items for the files picked in the open-file dialog: one path as it is, several normalised. */
QStringList PathsFromOpenDialog(const QStringList &picked);

/**
 * The extension typed for adding every file of a folder with it, as its pattern "*.<extension>"
 * wants it: without spaces around it or a leading "." or "*." (".mp3" and "*.mp3" are "mp3").
 * "*", and text that would be left empty, stay as typed.
 */
QString ExtensionFromAnswer(const QString &answer);

/**
 * Walks a folder and all its searchable sub-folders, level by level, and hands over
 * the normalised paths of the files that match the pattern, one folder at a time, so
 * that what was found before a failure is kept. Skipped: names starting with "~",
 * files that cannot be opened, and files whose attribute value is exactly 34
 * (hidden dot-files).
 */
void AddFilesInTree(const QString &folder, const QString &pattern, Dialogs &dialogs,
                    const std::function<void(const QStringList &)> &append);

/**
 * The items for dropped paths, in drop order: a folder contributes every file of its
 * tree, anything else is taken unchanged.
 */
void AddDroppedPaths(const QStringList &paths, Dialogs &dialogs,
                     const std::function<void(const QStringList &)> &append);
