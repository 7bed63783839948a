// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** How path text is written: Windows backslashes or POSIX slashes. */
enum class PathStyle {
    Windows,
    Posix
};

#ifdef _WIN32
inline constexpr PathStyle NativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle NativePathStyle = PathStyle::Posix;
#endif

inline constexpr char SeparatorOf(PathStyle style)
{
    return style == PathStyle::Windows ? '\\' : '/';
}
