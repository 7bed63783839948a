// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

class Dialogs;

/**
 * The application object. A failure that escapes an event handler is caught where
 * the event is delivered and shown in the error box, so the program goes on and the
 * file list is kept.
 */
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    void setDialogs(Dialogs *dialogs) { dialogs_ = dialogs; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    Dialogs *dialogs_ = nullptr;
};
