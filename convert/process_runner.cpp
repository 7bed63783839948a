// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/process_runner.h"

#include "convert/running_clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <limits>
#include <utility>

namespace {
constexpr int HiddenWindow = 0;
constexpr int NormalWindow = 1;
constexpr int LastWindowStyle = 6;
constexpr int WaitStepMilliseconds = 100;

// Failure codes without a runtime error of their own are numbered from here.
constexpr qint32 ShellErrorBase = ErrorBase + 1048;

// With an executable "tool.bin" the source is "tool.GShell"; completeBaseName drops only the last
// suffix.
QString GShellSource()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".GShell");
}

struct ShellFailure
{
    qint32 number;
    const char *message;
};

// Codes 0 and 8 both map to 7, and 26 shares 75 with 5; any result without an entry below gets
// ShellErrorBase plus the result, so 11 gives ErrorBase + 1059.
ShellFailure ShellFailureFor(int shellResult)
{
    switch (shellResult) {
    case 0: return {7, "Out of memory"};
    case 2: return {53, "File not found"};
    case 3: return {76, "Path not found"};
    case 5: return {75, "Path/file access error"};
    case 8: return {7, "Out of memory"};
    case 11: return {ShellErrorBase + 11, "The executable file is invalid or corrupt"};
    case 26: return {75, "A sharing violation occurred."};
    case 27: return {ShellErrorBase + 27, "This file type does not have a valid file association."};
    case 28: return {286, "The file could not be opened due to time out. Please try again in a moment."};
    case 29:
        return {285, "The file could not be opened because the DDE transaction failed. Please try again in a moment."};
    case 30:
        return {285,
                "The file could not be opened because the target application is busy. Please try again in a moment."};
    case 31: return {ShellErrorBase + 31, "No application is associated with this file type."};
    case 32: return {48, "The specified dynamic-link library was not found."};
    default:
        return {ShellErrorBase + shellResult,
                "An error occurred occurred whilst trying to open or print the selected file."};
    }
}
} // namespace

std::optional<AppError> GShellError(int shellResult)
{
    // Only results from 0 to ShellFailureLimit are failures; any larger result means the start
    // went through.
    if (shellResult < 0 || shellResult > ShellFailureLimit)
        return std::nullopt;
    const ShellFailure failure = ShellFailureFor(shellResult);
    return AppError(failure.number, QString::fromLatin1(failure.message), GShellSource());
}

GShellStart GShellStartProcess(const QString &file, int showCommand, const QString &parameters,
                               const QString &directory, const QString &operation, quintptr ownerWindow,
                               ProcessWaiting waiting, qintptr inheritedHandle)
{
    Q_UNUSED(ownerWindow); // no platform start here takes an owner window
    // The match is anywhere in the text, so "notes.exe.txt" is started hidden as well.
    if (file.toUpper().contains(QLatin1String(".EXE")))
        showCommand = HiddenWindow;

    GShellStart start;
    try {
        ShellRequest request{operation, file, parameters, directory, showCommand, inheritedHandle};
        // This overrides the hidden style too: "app.exe" with no parameters and no directory is
        // shown normally.
        if (parameters.isEmpty() && directory.isEmpty())
            request.showCommand = NormalWindow;
        const ShellStart started = StartThroughShell(request, waiting);
        start.shellResult = started.shellResult;
        start.process = started.process;
    } catch (...) {
        // A failure of the start itself is handed on as the report; a failure code
        // found below takes its place.
        AppError error = ErrorFromException(std::current_exception());
        // The number and description come from the exception, but the source is replaced so every
        // report from here names the same source.
        start.error = AppError(error.number(), error.description(), GShellSource());
    }
    if (std::optional<AppError> failure = GShellError(start.shellResult))
        start.error = std::move(failure);
    return start;
}

int GShell(const QString &file, int showCommand, const QString &parameters, const QString &directory,
           const QString &operation, quintptr ownerWindow, std::optional<AppError> *errorReport)
{
    GShellStart start
        = GShellStartProcess(file, showCommand, parameters, directory, operation, ownerWindow, ProcessWaiting::Detach);
    // Without errorReport the report is dropped and only the shell result tells of a failure.
    if (errorReport)
        *errorReport = std::move(start.error);
    return start.shellResult;
}

namespace {
// The process RunAndWait waits for, so that ending the application can end it too.
ProcessId g_waitedProcess = 0;
} // namespace

void EndWaitedProcess()
{
    // Called with 0 when no RunAndWait is waiting.
    EndProcessTree(g_waitedProcess);
}

qint32 RunAndWait(const QString &command, int windowStyle, const QString &workingFolder)
{
    return RunAndWait(command, windowStyle, workingFolder, -1, nullptr);
}

qint32 RunAndWait(const QString &command, int windowStyle, const QString &workingFolder, qint64 limitMilliseconds,
                  bool *timedOut, qintptr inheritedHandle)
{
    if (timedOut)
        *timedOut = false;
    if (windowStyle < HiddenWindow || windowStyle > LastWindowStyle)
        windowStyle = LastWindowStyle;

    const GShellStart start = GShellStartProcess(command, windowStyle, QString(), workingFolder, QStringLiteral("open"),
                                                 0, ProcessWaiting::Keep, inheritedHandle);
    if (start.error) {
        // The sum is taken in 64 bits to avoid overflow: a number of ErrorBase + 1059 (shell
        // result 11) plus ErrorBase falls below the 32-bit minimum, so 0 is returned, while number
        // 53 gives ErrorBase + 53.
        const qint64 result = qint64(start.error->number()) + ErrorBase;
        if (result < std::numeric_limits<qint32>::min() || result > std::numeric_limits<qint32>::max())
            return 0;
        return static_cast<qint32>(result);
    }

    // The state is read before the pause, so even a process that has already ended
    // costs one step.
    int exitCode = 0;
    // Waits can nest when a handler that runs during the wait starts another.
    const ProcessId outer = std::exchange(g_waitedProcess, start.process);
    RunningClock clock;
    for (;;) {
        const ProcessPoll poll = PollProcess(start.process);
        // The last exit code read is kept; a process whose code was never read yields 0.
        if (poll.exitCode)
            exitCode = *poll.exitCode;
        clock.handleEvents();
        QThread::msleep(WaitStepMilliseconds);
        // The loop ends only when the process is seen to end, so after a timeout the result is
        // still the ended process's exit code.
        if (poll.ended) {
            g_waitedProcess = outer;
            return exitCode;
        }
        const bool expired = limitMilliseconds >= 0 && clock.elapsedMilliseconds() >= limitMilliseconds;
        // With timedOut given, the process tree is ended once; without it, EndProcessTree is
        // called again on each step after the limit until the process is seen to end.
        if (expired && !(timedOut && *timedOut)) {
            EndProcessTree(start.process);
            if (timedOut)
                *timedOut = true;
        }
    }
}
