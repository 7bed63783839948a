// SPDX-License-Identifier: GPL-3.0-or-later
#include "close_on_stop_signals.h"

#include "platform/stop_signals.h"

#include <QSocketNotifier>
#include <QWidget>

CloseOnStopSignals::CloseOnStopSignals(QWidget &window)
{
    const int readEnd = platform::InstallStopSignalPipe();
    // A negative read end means the pipe could not be set up; then no notifier is made, and this
    // object never closes the window.
    if (readEnd < 0)
        return;
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this, &window] {
        // The window closes only when the drain returns true. `window` is captured by reference,
        // which is why it must outlive this object.
        if (platform::DrainStopSignalPipe(static_cast<int>(notifier_->socket())))
            window.close();
    });
}
