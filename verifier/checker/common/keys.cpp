/*
 * Finds a key by its characters in a small table of the shared arrays.
 */
#include "verifier/checker/common/keys.h"

#include <array>

namespace keys {

namespace {

constexpr std::array<const char*, 3> verifierTable = {SYSTEM, TRACESTORE, SPACEOPT};

} // namespace

std::span<const char* const> verifierKeys() { return verifierTable; }

const char* findKey(std::string_view text)
{
    for (const char* key : verifierTable) {
        // The text may be a copy elsewhere, so the answer is key, the address stages compare.
        if (text == key)
            return key;
    }
    return nullptr;
}

} // namespace keys
