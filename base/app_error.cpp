// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_error.h"

#include "platform/system_error.h"

#include <new>

// An empty description takes the number's standard text from RuntimeErrorText. what_ is built from
// description_ after that choice, which holds only while description_ is declared before what_.
AppError::AppError(int number, QString description, QString source)
    : number_(number)
    , description_(description.isEmpty() ? RuntimeErrorText(number) : std::move(description))
    , source_(std::move(source))
    , what_(description_.toStdString())
{ }

AppError AppError::fromErrno(int errnoValue)
{
    // The errno value is first sorted into a category by ClassifySystemError; Other becomes
    // PathFileAccessError, as does any value the switch does not return for.
    switch (ClassifySystemError(errnoValue)) {
    case SystemError::NotFound: return AppError(ErrorNumber::FileNotFound);
    case SystemError::NotAFolder: return AppError(ErrorNumber::PathNotFound);
    case SystemError::AccessDenied: return AppError(ErrorNumber::PermissionDenied);
    case SystemError::AlreadyExists: return AppError(ErrorNumber::FileAlreadyExists);
    case SystemError::NoSpace: return AppError(ErrorNumber::DiskFull);
    case SystemError::TooManyOpenFiles: return AppError(ErrorNumber::TooManyFiles);
    case SystemError::DeviceError: return AppError(ErrorNumber::DeviceIoError);
    case SystemError::OutOfMemory: return AppError(ErrorNumber::OutOfMemory);
    case SystemError::BadName: return AppError(ErrorNumber::BadFileName);
    case SystemError::Other: break;
    }
    return AppError(ErrorNumber::PathFileAccessError);
}

QString RuntimeErrorText(int number)
{
    // Maps a numeric error code to its message; any number not listed, including 0 and negatives,
    // gets the generic application-defined text.
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 51: return QStringLiteral("Internal error");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 54: return QStringLiteral("Bad file mode");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 67: return QStringLiteral("Too many files");
    case 68: return QStringLiteral("Device unavailable");
    case 70: return QStringLiteral("Permission denied");
    case 71: return QStringLiteral("Disk not ready");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 481: return QStringLiteral("Invalid picture");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

AppError ErrorFromException(std::exception_ptr error)
{
    // Rethrowing recovers the exception's type. An AppError comes back with its own number and
    // text; bad_alloc is caught before std::exception, which it derives from, so it becomes
    // OutOfMemory rather than InternalError.
    try {
        std::rethrow_exception(error);
    } catch (const AppError &appError) {
        return appError;
    } catch (const std::bad_alloc &) {
        return AppError(ErrorNumber::OutOfMemory);
    } catch (const std::exception &other) {
        // Other standard exceptions keep their what() text as the description; an empty one falls
        // back to the number's standard text.
        return AppError(ErrorNumber::InternalError, QString::fromLocal8Bit(other.what()));
    } catch (...) {
        // Anything not derived from std::exception, such as a thrown int, gets the plain internal
        // error.
        return AppError(ErrorNumber::InternalError);
    }
}
