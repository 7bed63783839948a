// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

/** A started process that can be polled: a process id. */
using ProcessId = qint64;

/** What a start through the platform's shell asks for. */
struct ShellRequest
{
    QString operation; ///< the verb: "open" (or empty), "explore" for a folder
    QString file; ///< program, script, document, folder or address; may come in double quotes
    QString parameters; ///< command-line text handed to a program
    QString directory; ///< working folder; empty for the current one
    int showCommand = 1; ///< 0 starts hidden: no window, input and output go nowhere
    /**
     * An open descriptor of the caller's that the started program, and every program it starts,
     * keeps open until it ends (a lock's file, so that the lock outlives the caller while they
     * run); -1 for none. Only a kept process gets it.
     */
    qintptr inheritedHandle = -1;
};

/** Shell results at or below this value are failure codes. */
inline constexpr int ShellFailureLimit = 32;

/** How a start through the shell turned out. */
struct ShellStart
{
    int shellResult = 0; ///< above ShellFailureLimit on success, else the shell's failure code
    ProcessId process = 0; ///< the process to poll, 0 when none was kept
};

/** Whether the caller polls the started process until it ends or leaves it to run alone. */
enum class ProcessWaiting {
    Keep,
    Detach
};

/**
 * Starts a file the way the platform's shell does. A program is run with the
 * parameters in the working folder, a POSIX ".sh" script through /bin/sh; a folder,
 * document or address goes to the platform's opener (xdg-open). Failures come back
 * as shell failure codes: 2 file not found, 3 path not found, 5 access denied,
 * 8 out of memory, 11 invalid executable, 31 nothing to open it with.
 * With ProcessWaiting::Keep the process must be polled with PollProcess until it has
 * ended; with Detach nothing of it is kept.
 */
ShellStart StartThroughShell(const ShellRequest &request, ProcessWaiting waiting);

/** The state of a kept process. */
struct ProcessPoll
{
    bool ended = true;
    std::optional<int> exitCode; ///< when the process has ended and its code could be read
};

/**
 * Reads whether a kept process has ended, without blocking. Once it reports the end,
 * the process is gone and must not be polled again. A process that cannot be read
 * counts as ended without an exit code.
 */
ProcessPoll PollProcess(ProcessId process);

/**
 * Ends a kept process and everything it started (a kept process leads its own process
 * group): first asks them to end (SIGTERM), so that a tool can remove its unfinished
 * output, and waits up to two seconds until none is left; then ends what remains at once
 * (SIGKILL) and waits for that too. The kept process is collected here: a later
 * PollProcess reports it ended, without an exit code.
 */
void EndProcessTree(ProcessId process);
