// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TALLOWMERE_ASAN is defined when this code is built with AddressSanitizer, whose
// quarantine makes resident sizes say nothing about leaks.
#if defined(__SANITIZE_ADDRESS__)
#define TALLOWMERE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLOWMERE_ASAN 1
#endif
#endif
