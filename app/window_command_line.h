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
    /** Files and folders to add to the list once the window is up, as absolute paths. */
    QStringList paths;
};

/**
 * Reads the arguments, program name first: files and folders to open in the list, --help (-h)
 * and --version; any other option is refused.
 */
WindowCommandLine ParseWindowCommandLine(const QStringList &arguments);

/** Prints what a command line that does not open the window asks for; the exit status (2 when refused). */
int AnswerWindowCommandLine(const WindowCommandLine &line);
