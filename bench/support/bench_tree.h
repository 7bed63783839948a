// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/** The generated tree: 50 top folders with 99 sub-folders each, 20 files in every folder. */
namespace BenchTree {
inline constexpr int TopFolders = 50;
inline constexpr int FoldersEach = 99;
inline constexpr int FilesPerFolder = 20;
inline constexpr int Folders = TopFolders + TopFolders * FoldersEach; // 5,000
inline constexpr int Files = Folders * FilesPerFolder; // 100,000

/** Where the tree lives unless given: the folder walk benchmark's tree, same layout. */
QString DefaultFolder();

/** Generates the tree unless its completion marker says it is already there. */
void Ensure(const QString &tree);

/** The first top folder, a fiftieth of the tree. */
QString FirstTopFolder(const QString &tree);
} // namespace BenchTree
