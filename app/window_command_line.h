// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

/** What the window program's command line asks for: the window, or a text and the end. */
struct WindowCommandLine
{
    enum class Action {
        OpenWindow,
        ShowHelp,
        ShowVersion,
        Refuse
    };
    Action action = Action::OpenWindow;
    /** The help or version text for standard output, or the reason for refusing. */
    QString text;
};

/**
 * Reads the arguments, program name first. The window takes no file names and knows
 * only --help (-h) and --version; anything else is refused.
 */
WindowCommandLine ParseWindowCommandLine(const QStringList &arguments);

/** Prints what a command line that does not open the window asks for; the exit status (2 when refused). */
int AnswerWindowCommandLine(const WindowCommandLine &line);
