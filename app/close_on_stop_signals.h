// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

/**
 * A termination request (SIGTERM), a closed terminal (SIGHUP) or an interrupt (SIGINT)
 * closes the window on the event loop, even in the middle of a run or under a message
 * box, so that the program ends as when the user closes it: the conversion's tools end and
 * its files leave TEMP. Without it those signals would end the program at once and leave
 * the tools running. One per program: it takes the signals over for good. The window must
 * outlive it.
 */
class CloseOnStopSignals : public QObject
{
public:
    explicit CloseOnStopSignals(QWidget &window);

private:
    QSocketNotifier *notifier_ = nullptr;
};
