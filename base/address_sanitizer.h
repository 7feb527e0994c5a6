#pragma once

// KORVEN_ADDRESS_SANITIZER is defined in a build with AddressSanitizer, which
// g++ announces by a macro and clang++ by a feature test. Such a build
// reserves terabytes of address space and checks for leaks at exit, so it
// keeps no memory budget and frees everything before it ends.
#if defined(__SANITIZE_ADDRESS__)
#define KORVEN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEN_ADDRESS_SANITIZER 1
#endif
#endif
