// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.h"

#include "platform/staged_file.h"

#include <csignal>

#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> *stopFlag = nullptr;
std::atomic<int> signalsSeen{0};
int immediateExitStatus = 1;

extern "C" void OnStopSignal(int)
{
    if (signalsSeen.fetch_add(1) == 0) {
        stopFlag->store(true);
        return;
    }
    RemoveStagedFilesNow();
    ::_exit(immediateExitStatus);
}

} // namespace

void InstallStopSignals(std::atomic<bool> &stop, int exitStatus)
{
    stopFlag = &stop;
    immediateExitStatus = exitStatus;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // A closed pipe or terminal shows as a failed write, which the caller handles like a stop.
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
