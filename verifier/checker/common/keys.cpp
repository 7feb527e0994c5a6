#include "verifier/checker/common/keys.h"

#include <array>

namespace keys {

namespace {

constexpr std::array<const char*, 32> verifierTable = {
    MINCOST, EXPRESSION, JOB, STATISTICS,
    SYSTEM, TRACESTORE, COLOR_STATE_SET, STATE_ORDER, PASSEDSIZE, PRUNING, PRIORITYFUNCTION,
    TARGET_ORDER, SPACEOPT, EXPRESSION_INFO, EXTRAPOLATE_LU, SCALARSET_INFO, SILENT, REDUCE,
    REUSE, REUSE_KEYS, INFCOST, SUPCOST, RECORD_SOURCE, TAVLO_DRIFT, ACTIVEPROC, RANDOMISE,
    EXTRAPOLATOR_FILTER, TURN_ACTION, EDGESELECTOR, PRUNE_SATISFYING_STATES, REMAINING, RUNBOUND,
};

} // namespace

std::span<const char* const> verifierKeys() { return verifierTable; }

const char* findKey(std::string_view text)
{
    for (const char* key : verifierTable) {
        if (text == key)
            return key;
    }
    return text == EXACT_RELATION ? EXACT_RELATION : nullptr;
}

} // namespace keys
