#ifndef KORVEN_SERVER_MEMORY_BUDGET_H
#define KORVEN_SERVER_MEMORY_BUDGET_H

#include <ostream>

#include "base/host_statistics.h"

namespace server {

// The environment variable that sets the engine's memory budget.
inline constexpr const char* memoryBudgetVariable = "KORVEN_MEMORY_BUDGET";

// The engine's memory budget from the variable's text (null when it is not
// set): a whole number of MiB, 0 for no budget of the engine's own. Without
// it, or when it is not such a number (a line on `warnings` says so), the
// default share of the host's physical memory.
base::MemoryBudget memoryBudget(const char* text, const base::HostMemoryInfo& host,
                                std::ostream& warnings);

}  // namespace server

#endif
