// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/installed_decoder.h"

#include "base/app_error.h"
#include "platform/file_trust.h"

#include <cstring>

namespace {
// Why a file at the decoder's path is not run, as the error box says it.
QString Untrusted(SystemProgram::Verdict verdict)
{
    // Gives text only for the four trust verdicts; any other verdict gives an empty string, which
    // Unusable then places after the colon.
    switch (verdict) {
    case SystemProgram::Verdict::NotRegularFile: return QStringLiteral("it is not a regular file");
    case SystemProgram::Verdict::WritableByOthers: return QStringLiteral("users other than its owner may change it");
    case SystemProgram::Verdict::FolderWritableByOthers:
        return QStringLiteral("other users may change the folder it is in");
    case SystemProgram::Verdict::NotOwnedByRoot: return QStringLiteral("it is not owned by root");
    default: return {};
    }
}

QString Unusable(const SystemProgram &program, const QString &path)
{
    // Appended to every message below, so each one tells the user to install the package and that
    // nothing was converted.
    const QString install = QStringLiteral(" The package lame must be installed (apt-get install lame). "
                                           "Nothing was converted.");
    switch (program.verdict) {
    case SystemProgram::Verdict::Missing:
        return QStringLiteral("The MP3 decoder %1 was not found.").arg(path) + install;
    case SystemProgram::Verdict::Unreadable:
        // The error number that ReadSystemProgram recorded, turned into the C library's text in
        // the local 8-bit encoding.
        return QStringLiteral("The MP3 decoder %1 could not be read (%2).")
                   .arg(path, QString::fromLocal8Bit(std::strerror(program.error)))
            + install;
    default:
        // Covers every verdict but Missing and Unreadable, Trusted included, though
        // LoadInstalledDecoder never passes a trusted one.
        return QStringLiteral("The MP3 decoder %1 is not run: %2, so it may not be the system's own.")
                   .arg(path, Untrusted(program.verdict))
            + install;
    }
}
} // namespace

QByteArray LoadInstalledDecoder(const QString &path)
{
    SystemProgram program = ReadSystemProgram(path);
    if (program.verdict != SystemProgram::Verdict::Trusted)
        throw AppError(DecoderUnusable, Unusable(program, path));
    // Moves the image out of the program record instead of copying it.
    return std::move(program.bytes);
}
