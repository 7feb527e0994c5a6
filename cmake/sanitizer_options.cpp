// Linked into every program of the sanitized build. The address sanitizer
// reads these defaults first and ASAN_OPTIONS after them, so a setting made
// there still wins.
//
// clear_shadow_mmap_threshold: by default the shadow of a large block that
// becomes addressable again is handed back to the kernel, and the next
// poisoning of it (the block freed, the next large block mapped) faults
// every page in afresh. The passed and waiting lists take their storage in
// 16 MiB pools, a few for every search, so the tests spent most of their
// time in those faults. Zeroing the shadow in place instead checks exactly
// the same and keeps the pages.
extern "C" const char* __asan_default_options()
{
    return "clear_shadow_mmap_threshold=1099511627776";
}
