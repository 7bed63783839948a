// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/conversion_failure.h"

#include "platform/system_error.h"

namespace engine {

std::string_view FailureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None: return "";
    case FailureKind::SourceUnreadable: return "source-unreadable";
    case FailureKind::SourceDamaged: return "source-damaged";
    case FailureKind::SourceUnsupported: return "source-unsupported";
    case FailureKind::SourceChanged: return "source-changed";
    case FailureKind::OutputFull: return "output-full";
    case FailureKind::OutputNotWritable: return "output-not-writable";
    case FailureKind::OutputUnreachable: return "output-unreachable";
    case FailureKind::NameTaken: return "name-taken";
    case FailureKind::Stopped: return "stopped";
    case FailureKind::TimeLimit: return "time-limit";
    case FailureKind::OutOfMemory: return "out-of-memory";
    case FailureKind::Other: return "other";
    }
    // A value outside the listed enumerators, such as one cast from an integer, falls through the
    // switch and is named "other".
    return "other";
}

FailureKind OutputFailureKind(std::error_code code)
{
    // Only codes of the generic or system category carry a number that ClassifySystemError reads;
    // a code of any other category goes straight to OutputNotWritable.
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        switch (ClassifySystemError(code.value())) {
        case SystemError::NoSpace: return FailureKind::OutputFull;
        case SystemError::OutOfMemory: return FailureKind::OutOfMemory;
        default: break;
        }
    }
    // Any code that is not classified as no space or out of memory, of either category, counts as
    // an output that could not be made, written or named.
    return FailureKind::OutputNotWritable;
}

ConversionFailure OutputFailure(std::error_code code, const std::string &reason)
{
    return ConversionFailure(OutputFailureKind(code), reason, code);
}

} // namespace engine
