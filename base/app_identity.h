// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fixed names of the product. Message boxes use the shorter application title,
// derived from the product name at start-up.
namespace AppIdentity {
inline constexpr char ProductName[] = "Tallowmere Software";
inline constexpr char HomePage[] = "https://www.tallowmere.org/";
inline constexpr char SupportEmail[] = "support@tallowmere.org";
// Procedure texts of the error box start with "in " + project word + build date.
inline constexpr char ProjectPrefix[] = "in Tallowmere2021/08/31.";
inline constexpr char WalkProjectPrefix[] = "in Fennick2021/08/31.";
} // namespace AppIdentity
