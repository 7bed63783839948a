// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/** Why a folder cannot serve as the user's own private folder. */
enum class PrivateFolderProblem {
    None,
    IsLink, ///< a symbolic link, which someone else may point anywhere
    NotFolder, ///< something other than a folder
    OtherOwner, ///< a folder of another user
    OpenToOthers, ///< group or others have some access to it
};

/**
 * Makes the folder with access for its owner alone unless something of that name is
 * there, then looks at what is there without following a link. 0, with the problem
 * found (None when the folder is private), or the errno value of a failure.
 */
int EnsurePrivateFolder(const QString &path, PrivateFolderProblem &problem);

/** The number of the user running the program, as text, for names of per-user files. */
QString CurrentUserNumber();
