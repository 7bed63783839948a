// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/**
 * Splits a /bin/sh script into commands and their words, for the small subset of shell
 * syntax a generated script may use: unquoted words of letters, digits and "_./-", single
 * quoted text, backslash escapes, blanks between words and newlines between commands.
 * Anything else outside quotes (a character that a shell could expand, redirect, chain or
 * comment with) makes the script unreadable and gives no result: a script that needs it
 * is not one whose commands we can vouch for.
 */
std::optional<QList<QStringList>> SplitPosixCommands(const QString &script);
