// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace engine {

/** What kind of failure ended a conversion: what a caller acts on, where the reason is for people. */
enum class FailureKind {
    None, // converted
    SourceUnreadable, // missing, not a regular file, no access, or a read failed
    SourceDamaged, // audio that cannot be decoded whole, or no audio at all
    SourceUnsupported, // audio of a kind or rate the conversion does not take, or a caller's limit refuses
    SourceChanged, // written to, replaced or cut short while it was converted
    OutputFull, // the output's file system or the user's quota is full
    OutputNotWritable, // the result could not be made, written or named
    OutputUnreachable, // the output folder's file system vanished or stopped answering (a caller's finding)
    NameTaken, // another file took the result's name, which the result may not replace
    Stopped, // a stop was raised
    TimeLimit, // the caller's time limit ran out, or a call it waited on did not return
    OutOfMemory,
    Other,
};

/** The kind as one word for machines ("source-unreadable", "output-full", ...); empty for None. */
std::string_view FailureKindName(FailureKind kind);

/** The kind of a failure to make, write or name a result with the system's `code`. */
FailureKind OutputFailureKind(std::error_code code);

/** A failure whose kind the code that raised it knew; its what() is the reason for people. */
class ConversionFailure : public std::runtime_error
{
public:
    ConversionFailure(FailureKind kind, const std::string &reason, std::error_code code = {})
        : std::runtime_error(reason)
        , kind_(kind)
        , code_(code)
    { }

    FailureKind kind() const { return kind_; }
    /** The system's code behind it, where there is one. */
    std::error_code code() const { return code_; }

private:
    FailureKind kind_;
    std::error_code code_;
};

/** A failure of the system (`code`) to make, write or name a result, as the kind the code says. */
ConversionFailure OutputFailure(std::error_code code, const std::string &reason);

} // namespace engine
