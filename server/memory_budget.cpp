#include "server/memory_budget.h"

#include <cstdint>

namespace server {

base::MemoryBudget memoryBudget(const char* text, const base::HostMemoryInfo& host,
                                std::ostream& warnings)
{
    if (!text)
        return base::defaultMemoryBudget(host);
    constexpr uint64_t bytesPerMiB = uint64_t(1) << 20;
    uint64_t mib = 0;
    bool valid = *text != '\0';
    for (const char* c = text; *c && valid; ++c) {
        valid = *c >= '0' && *c <= '9' && mib <= (UINT64_MAX / bytesPerMiB - 9) / 10;
        mib = mib * 10 + uint64_t(*c - '0');
    }
    if (valid)
        return base::MemoryBudget{mib * bytesPerMiB};
    warnings << memoryBudgetVariable << ": \"" << text
             << "\" is not a whole number of MiB; the default budget applies.\n";
    return base::defaultMemoryBudget(host);
}

}  // namespace server
