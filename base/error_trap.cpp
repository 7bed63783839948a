// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_trap.h"

#include "app_identity.h"
#include "dialogs.h"

namespace {
// Builds the closing line shared by both error box texts, with the support address taken from
// AppIdentity.
QString RequestLine()
{
    return QStringLiteral("Please email screenshot of this message to ") + QLatin1String(AppIdentity::SupportEmail);
}
} // namespace

// For "Form_Load" this gives the project prefix, then "Form1.Form_Load ". The trailing space
// separates it from the "at line" that ErrorBoxText appends.
QString FormProcedureText(const QString &procedure)
{
    return QLatin1String(AppIdentity::ProjectPrefix) + QStringLiteral("Form1.") + procedure + QLatin1Char(' ');
}

QString ErrorBoxText(const QString &description, const QString &procedureText, int line)
{
    // Lays out the description, CR LF, the procedure text (already ending in a space), "at line
    // N", two bare CRs, and then the request line.
    return description + QStringLiteral("\r\n") + procedureText + QStringLiteral("at line ") + QString::number(line)
        + QStringLiteral("\r\r") + RequestLine();
}

QString ErrorBoxText(const QString &description, const QString &procedureText)
{
    return description + QStringLiteral("\r\n") + procedureText + QStringLiteral("\r\r") + RequestLine();
}

ErrorTrap::ErrorTrap(Dialogs &dialogs, QString procedureText)
    : dialogs_(dialogs)
    , procedureText_(std::move(procedureText))
{ }

// Any exception, even one of unknown type, becomes an AppError. Its description is shown with
// line_, which is the number last set by run(line, …) or test, or 0 if neither was called.
void ErrorTrap::report(std::exception_ptr error)
{
    const AppError failure = ErrorFromException(error);
    dialogs_.errorBox(ErrorBoxText(failure.description(), procedureText_, line_));
}

// Shows the same box without a line number; RunUntrappedHandler reports through this.
void ReportUntrappedFailure(Dialogs &dialogs, const QString &procedureText, std::exception_ptr error)
{
    const AppError failure = ErrorFromException(error);
    dialogs.errorBox(ErrorBoxText(failure.description(), procedureText));
}
