/*
 * Turns the text of the memory setting into a budget in bytes, falling back to the host's default
 * share when there is no text or the text is refused.
 */
#include "server/memory_budget.h"

#include <cstdint>

namespace server {

base::MemoryBudget memoryBudget(const char* text, const base::HostMemoryInfo& host,
                                std::ostream& warnings)
{
    if (!text)
        return base::defaultMemoryBudget(host);
    constexpr uint64_t bytesPerMiB = uint64_t(1) << 20;
    constexpr uint64_t mostMiB = UINT64_MAX / bytesPerMiB;
    uint64_t mib = 0;
    bool digits = *text != '\0';
    bool fits = true;
    for (const char* c = text; *c && digits; ++c) {
        digits = *c >= '0' && *c <= '9';
        const uint64_t digit = uint64_t(*c - '0');
        // Once past what bytes can count, the rest is only read for digits.
        if (digits && fits) {
            // Tested before multiplying, so that mib * 10 + digit stays within mostMiB,
            // 17592186044415: after 1759218604441 a digit 5 still fits, a 6 does not.
            fits = mib <= (mostMiB - digit) / 10;
            mib = mib * 10 + digit;
        }
    }
    if (digits && fits)
        return base::MemoryBudget{mib * bytesPerMiB};
    warnings << memoryBudgetVariable << ": \"" << text
             << (digits ? "\" is too large a number of MiB" : "\" is not a whole number of MiB")
             << "; the default budget applies.\n";
    return base::defaultMemoryBudget(host);
}

}  // namespace server
