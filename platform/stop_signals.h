// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace platform {

/**
 * Installs the handlers for an interrupt (SIGINT), a termination request (SIGTERM) and a closed
 * terminal (SIGHUP), and ignores SIGPIPE, so a write to a closed pipe fails instead. The first
 * one only sets `stop`, so that the work in progress ends itself cleanly; a second one removes
 * every uncommitted staged file (RemoveStagedFilesNow) and ends the process at once with
 * `exitStatus`. `stop` must outlive the process's use of the handlers.
 */
void InstallStopSignals(std::atomic<bool> &stop, int exitStatus);

/**
 * For a program whose event loop ends it: the handlers for the same signals (SIGPIPE ignored
 * as above) only write the signal's number to a pipe, every time one comes, and the loop
 * watches the pipe's read end, which is returned (non-blocking, closed on exec), and reads
 * it empty with DrainStopSignalPipe. -1 when no pipe can be made: the signals are then left
 * as they were.
 */
int InstallStopSignalPipe();

/** Reads what the handlers wrote to the pipe, without blocking; true when a signal came. */
bool DrainStopSignalPipe(int readEnd);

} // namespace platform
