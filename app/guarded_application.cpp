// SPDX-License-Identifier: GPL-3.0-or-later
#include "guarded_application.h"

#include "base/error_trap.h"

#include <QEvent>
#include <QMetaEnum>

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

// Any exception thrown while an event is delivered is caught here; before setDialogs it is
// rethrown unchanged. Afterwards it is reported under a name such as Form1_MouseMove, and the
// event counts as handled so delivery goes on.
bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!dialogs_)
            throw;
        // Name the handler as control name and event, e.g. "ListView1_KeyPress".
        const QString eventName = QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type()));
        const QString handler = receiver->objectName() + QLatin1Char('_') + eventName;
        ReportUntrappedFailure(*dialogs_, FormProcedureText(handler), std::current_exception());
        return true;
    }
}
