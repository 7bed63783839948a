// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

/** The unsigned number held in `count` bytes (at most 8), most significant first. */
constexpr std::uint64_t BigEndian(const unsigned char *bytes, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

/** The unsigned number held in `count` bytes (at most 8), least significant first. */
constexpr std::uint64_t LittleEndian(const unsigned char *bytes, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = count; i > 0; --i)
        value = value << 8 | bytes[i - 1];
    return value;
}

constexpr std::uint32_t BigEndian32(const unsigned char *bytes)
{
    return static_cast<std::uint32_t>(BigEndian(bytes, 4));
}

constexpr std::uint32_t LittleEndian32(const unsigned char *bytes)
{
    return static_cast<std::uint32_t>(LittleEndian(bytes, 4));
}

} // namespace engine
