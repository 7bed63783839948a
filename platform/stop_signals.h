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

} // namespace platform
