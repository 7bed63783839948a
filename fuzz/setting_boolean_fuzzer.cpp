// A stored text read as a Boolean gives a value or type mismatch (error 13), nothing else,
// and agrees with a plain reference wherever the text is "True", "False" or a decimal number.
#include "app/app_error.h"
#include "app/settings.h"
#include "fuzz_text.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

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

// The expected reading, or nothing where the reference does not decide (other spellings of
// numbers, values out of range, non-ASCII blanks).
std::optional<bool> ReferenceBoolean(const std::string &raw)
{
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
        return std::nullopt;
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value != 0.0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char *>(data), size);
    const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    std::optional<bool> result;
    try {
        result = AppSettings::ToBoolean(text);
    } catch (const AppError &error) {
        FUZZ_CHECK(error.number() == ErrorNumber::TypeMismatch, text);
    }
    // Any other exception escapes and ends the run as a crash.

    // Only a text that is valid UTF-8 reaches the reader unchanged.
    if (text.toUtf8().toStdString() == raw) {
        const std::optional<bool> expected = ReferenceBoolean(raw);
        if (expected)
            FUZZ_CHECK(result == expected, text);
    }
    return 0;
}
