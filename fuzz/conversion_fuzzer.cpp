// The engine's whole conversion on any bytes given as a file: it either fails with a reason and
// leaves nothing in the folder but the source, or leaves one complete, non-empty result.
#include "fuzz_check.h"

#include "engine/conversion.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {
constexpr char SavedInput[] = "binary, see the crash file";

std::size_t EntriesIn(const std::filesystem::path &folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::filesystem::path folder = [] {
        av_log_set_level(AV_LOG_QUIET);
        std::string pattern = (std::filesystem::temp_directory_path() / "conversion_fuzz.XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    const std::filesystem::path source = folder / "source";
    const std::filesystem::path result = folder / "result.aac";
    std::filesystem::remove(result);
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

    const engine::ConversionResult conversion = engine::Convert({source, result});
    if (conversion.converted()) {
        FUZZ_CHECK(conversion.reason.empty(), SavedInput);
        FUZZ_CHECK(conversion.packets > 0, SavedInput);
        FUZZ_CHECK(std::filesystem::file_size(result) > 0, SavedInput);
        FUZZ_CHECK(EntriesIn(folder) == 2, SavedInput);
    } else {
        FUZZ_CHECK(!conversion.reason.empty(), SavedInput);
        FUZZ_CHECK(EntriesIn(folder) == 1, SavedInput);
    }
    return 0;
}
