// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QProcess;

/** Who the driver program runs as. */
enum class DriverUser {
    Self,
    /** nobody:nogroup when the test runs as root (which permission bits do not stop), else the user as is. */
    Unprivileged,
};

/** What the driver program printed and how it ended. */
struct DriverOutput
{
    bool finished = false; // ended by itself within the time limit
    int exitCode = -1;
    QList<QJsonObject> lines;
    QString standardError;
    /** The JSON lines printed by "start" steps. */
    QList<QJsonObject> runs() const;
    bool closed() const;
};

/** Whether the driver can run unprivileged here; a root test without setpriv cannot. */
bool CanRunUnprivileged();

/** The command that runs `command` (a program and its arguments) as DriverUser::Unprivileged. */
QStringList UnprivilegedCommand(const QStringList &command);

/** Sets up the process that runs the driver with the steps; `home` is its HOME. */
void PrepareDriver(QProcess &process, const QStringList &steps, DriverUser user, const QString &home);

/** Runs the driver program to its end with the given steps. */
DriverOutput RunDriver(const QStringList &steps, DriverUser user, const QString &home, int timeoutMs = 120000);

/** Collects what a finished driver process printed. */
DriverOutput ReadDriverOutput(QProcess &process, bool finished);

/**
 * Hands a file or a whole tree to the unprivileged user, when the test is root (so the
 * driver running as nobody meets only the permission bits the test set); else nothing.
 */
bool GiveToUnprivileged(const QString &path);

/** Sets the permission bits of a file or folder (octal, as chmod takes them); false when it cannot. */
bool SetMode(const QString &path, unsigned mode);

/** The user id that DriverUser::Unprivileged runs as. */
unsigned UnprivilegedUserId();

/** The ids of the running processes whose working folder is the given folder. */
QList<int> ProcessesWorkingIn(const QString &folder);

/** Waits until no process works in the folder any more; false when one still does. */
bool NoProcessLeftIn(const QString &folder, int milliseconds);

/** Ends what a failed check left running in the folder, so it does not outlive the test. */
void EndProcessesIn(const QString &folder);

/** The texts of a JSON array that the driver printed. */
QStringList JsonTexts(const QJsonValue &array);
