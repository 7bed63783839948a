// SPDX-License-Identifier: GPL-3.0-or-later
// A stored text read as a Boolean gives a value or type mismatch (error 13), nothing else:
// "True" and "False" in any case, decimal numbers (0 is false), and a mismatch for any other
// text, "nan" and "inf" included.
#include "base/app_error.h"
#include "base/settings.h"
#include "fuzz_text.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

namespace {
bool IsAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point.
bool IsDecimalNumber(const std::string &text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

std::string Lowered(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct TypeMismatch
{
    bool operator==(const TypeMismatch &) const = default;
};

// The expected reading of an ASCII text: true, false or a type mismatch. Undecided (nothing)
// for a number out of the double range and for texts with other characters, whose blanks
// and digits the reference does not know.
std::optional<std::variant<bool, TypeMismatch>> ReferenceBoolean(const std::string &raw)
{
    for (const char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    std::size_t begin = 0;
    std::size_t end = raw.size();
    while (begin < end && IsAsciiBlank(raw[begin]))
        ++begin;
    while (end > begin && IsAsciiBlank(raw[end - 1]))
        --end;
    const std::string text = raw.substr(begin, end - begin);
    if (Lowered(text) == "true")
        return true;
    if (Lowered(text) == "false")
        return false;
    if (!IsDecimalNumber(text))
        return TypeMismatch{};
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value != 0.0;
}

std::string Shown(const std::variant<bool, TypeMismatch> &reading)
{
    if (std::holds_alternative<TypeMismatch>(reading))
        return "error 13";
    return std::get<bool>(reading) ? "true" : "false";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char *>(data), size);
    const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    std::variant<bool, TypeMismatch> reading;
    try {
        reading = AppSettings::ToBoolean(text);
    } catch (const AppError &error) {
        FUZZ_CHECK(error.number() == ErrorNumber::TypeMismatch, text);
        reading = TypeMismatch{};
    }
    // Any other exception escapes and ends the run as a crash.

    if (const auto expected = ReferenceBoolean(raw); expected && reading != *expected) {
        const std::string detail = FuzzDetail(text) + ": " + Shown(reading) + ", expected " + Shown(*expected);
        FUZZ_CHECK(reading == *expected, detail.c_str());
    }
    return 0;
}
