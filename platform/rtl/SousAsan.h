// Whether this build runs under AddressSanitizer: KWE_SOUS_ASAN is then defined (GCC says so with
// __SANITIZE_ADDRESS__, clang through __has_feature).
#pragma once
#if defined(__SANITIZE_ADDRESS__)
#define KWE_SOUS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KWE_SOUS_ASAN 1
#endif
#endif
