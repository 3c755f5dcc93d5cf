#pragma once

// Whether the test was built with AddressSanitizer (make test-asan), which guards every allocation,
// holds freed memory back and makes the program a few times slower. Bounds of memory and time that
// hold for the program as shipped are checked there with kSanitizerSlowdown times the time, and
// memory not at all.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline constexpr int kSanitizerSlowdown = kAddressSanitizer ? 3 : 1;
