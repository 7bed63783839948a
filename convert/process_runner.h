// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/app_error.h"
#include "platform/process.h"

#include <QString>
#include <QtGlobal>

#include <optional>

/** Added to an error number to form the negative result of a failed start. */
inline constexpr qint32 ErrorBase = -2147221504; // 0x80040000

/** How GShell's start went: the shell result and, for a failure code, the error report. */
struct GShellStart
{
    int shellResult = 0;
    std::optional<AppError> error;
    ProcessId process = 0; ///< kept only when asked for, for RunAndWait
};

/**
 * The error report for a shell result from 0 to 32; none above that. The source is
 * "<program>.GShell", <program> being the running executable's name without extension.
 */
std::optional<AppError> GShellError(int shellResult);

/**
 * Starts a file through the platform's shell. A file whose text contains ".EXE" in any
 * letter case is started hidden; with both parameters and directory empty the show
 * command is always 1. With ProcessWaiting::Keep the started process is handed back
 * and must be polled until it ends; it keeps inheritedHandle open (see ShellRequest).
 */
GShellStart GShellStartProcess(const QString &file, int showCommand, const QString &parameters,
                               const QString &directory, const QString &operation, quintptr ownerWindow,
                               ProcessWaiting waiting, qintptr inheritedHandle = -1);

/**
 * Starts a file through the platform's shell and leaves it to run. Returns the shell
 * result; when it is 0 to 32 the error report goes to *errorReport (when given).
 */
int GShell(const QString &file, int showCommand, const QString &parameters, const QString &directory,
           const QString &operation, quintptr ownerWindow, std::optional<AppError> *errorReport = nullptr);

/**
 * Starts a command and waits for it to end, yielding to the event loop every 100 ms.
 * A window style outside 0 to 6 becomes 6. Returns the process's exit code (0 when it
 * could not be read), or, when the start failed, the error number plus ErrorBase
 * (0 when that sum leaves the 32-bit range) without waiting.
 */
qint32 RunAndWait(const QString &command, int windowStyle, const QString &workingFolder);
/**
 * RunAndWait with a time limit (negative: none): once the process has run that long it is
 * ended with everything it started (EndProcessTree) and *timedOut is set. Time spent in a
 * question box opened meanwhile is not counted (see RunningClock). The command and every
 * program it starts keep inheritedHandle open until they end (-1: none).
 */
qint32 RunAndWait(const QString &command, int windowStyle, const QString &workingFolder, qint64 limitMilliseconds,
                  bool *timedOut, qintptr inheritedHandle = -1);

/** Ends the process that RunAndWait is waiting for, with everything it started; none: nothing. */
void EndWaitedProcess();
