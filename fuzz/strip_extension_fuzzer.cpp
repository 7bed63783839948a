// SPDX-License-Identifier: GPL-3.0-or-later
// StripExtension cuts at the last dot, unless that dot is the first character.
#include "base/path_utilities.h"
#include "fuzz_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString stripped = StripExtension(text);
    FUZZ_CHECK(text.startsWith(stripped), text);
    if (stripped.size() == text.size()) {
        FUZZ_CHECK(text.lastIndexOf(u'.') <= 0, text);
    } else {
        // What went is a dot and the text after it, which holds no further dot.
        FUZZ_CHECK(!stripped.isEmpty(), text);
        FUZZ_CHECK(text[stripped.size()] == u'.', text);
        FUZZ_CHECK(!QStringView(text).mid(stripped.size() + 1).contains(u'.'), text);
    }
    return 0;
}
