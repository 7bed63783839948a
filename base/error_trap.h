// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app_error.h"

#include <QString>

#include <utility>

class Dialogs;

/** The error box's name for a procedure of the main window: "in Tallowmere2021/08/31.Form1.<name> ". */
QString FormProcedureText(const QString &procedure);

/** The error box text for a failure at a numbered line of a procedure. */
QString ErrorBoxText(const QString &description, const QString &procedureText, int line);
/** The error box text for a failure in a handler without numbered lines. */
QString ErrorBoxText(const QString &description, const QString &procedureText);

/**
 * A procedure's local error trap. Each statement runs through the trap; a failure
 * shows the error box naming the procedure and the last line number reached, and
 * execution resumes with the next statement.
 *
 *     ErrorTrap trap(dialogs, "in Tallowmere2021/08/31.Form1.Form_Load ");
 *     trap.run(100, [&] { ApplySkin(); });
 *     if (trap.test(104, [&] { return PathExists(cursor); }))
 *         trap.run(106, [&] { loadCursor(); });
 */
class ErrorTrap
{
public:
    ErrorTrap(Dialogs &dialogs, QString procedureText);

    /** Runs a statement under a new line number. */
    template<class Statement> void run(int line, Statement &&statement)
    {
        line_ = line;
        run(std::forward<Statement>(statement));
    }

    /** Runs a statement that keeps the current line number. */
    template<class Statement> void run(Statement &&statement)
    {
        try {
            std::forward<Statement>(statement)();
        } catch (...) {
            report(std::current_exception());
        }
    }

    /**
     * Evaluates the test of a conditional. When the test itself fails, the failure
     * is reported and the result is true: execution resumes with the first
     * statement under the condition.
     */
    template<class Condition> bool test(int line, Condition &&condition)
    {
        line_ = line;
        try {
            return std::forward<Condition>(condition)();
        } catch (...) {
            report(std::current_exception());
            return true;
        }
    }

    int line() const { return line_; }
    const QString &procedureText() const { return procedureText_; }

    /** Reports a caught failure in the error box at the current line. */
    void report(std::exception_ptr error);

private:
    Dialogs &dialogs_;
    QString procedureText_;
    int line_ = 0;
};

void ReportUntrappedFailure(Dialogs &dialogs, const QString &procedureText, std::exception_ptr error);

/**
 * Runs an event handler that has no trap of its own. A failure is shown in the
 * error box with the handler's name instead of ending the program.
 */
template<class Handler> void RunUntrappedHandler(Dialogs &dialogs, const QString &procedureText, Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportUntrappedFailure(dialogs, procedureText, std::current_exception());
    }
}
