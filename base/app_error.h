// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>
#include <string>

/** A numbered failure with a description, as the error box reports it. */
class AppError : public std::exception
{
public:
    explicit AppError(int number, QString description = {}, QString source = {});

    int number() const { return number_; }
    const QString &description() const { return description_; }
    const QString &source() const { return source_; }
    const char *what() const noexcept override { return what_.c_str(); }

    /** The runtime's error for a failed system call's errno value. */
    static AppError fromErrno(int errnoValue);

private:
    int number_;
    QString description_;
    QString source_;
    std::string what_;
};

namespace ErrorNumber {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
inline constexpr int InternalError = 51;
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIoError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int TooManyFiles = 67;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPicture = 481;
} // namespace ErrorNumber

/** The runtime's usual description of an error number; "Application-defined or object-defined error" otherwise. */
QString RuntimeErrorText(int number);

/** The AppError that a caught exception stands for (unknown exceptions become internal errors). */
AppError ErrorFromException(std::exception_ptr error);
