// The configuration keys of the search stages. A stage recognises a key by
// its address, never by its text: every sender and every receiver names the
// one array below, so a comparison of pointers is all a stage's configure
// needs. Each key is an inline array, which the linker keeps once for the
// whole process.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_KEYS_H
#define KORVEN_VERIFIER_CHECKER_COMMON_KEYS_H

#include <span>
#include <string_view>

namespace keys {

// Keys of the symbolic searches.
inline constexpr char MINCOST[] = "verifier:MINCOST";
inline constexpr char EXPRESSION[] = "verifier:EXPRESSION";
inline constexpr char JOB[] = "verifier:JOB";
inline constexpr char STATISTICS[] = "verifier:STATISTICS";
inline constexpr char SYSTEM[] = "verifier:SYSTEM";
inline constexpr char TRACESTORE[] = "verifier:TRACESTORE";
inline constexpr char COLOR_STATE_SET[] = "verifier:COLOR_STATE_SET";
inline constexpr char STATE_ORDER[] = "verifier:STATE_ORDER";
inline constexpr char PASSEDSIZE[] = "verifier:PASSEDSIZE";
inline constexpr char PRUNING[] = "verifier:PRUNING";
inline constexpr char PRIORITYFUNCTION[] = "verifier:PRIORITYFUNCTION";
inline constexpr char TARGET_ORDER[] = "verifier:TARGET_ORDER";
inline constexpr char SPACEOPT[] = "verifier:SPACEOPT";
inline constexpr char EXPRESSION_INFO[] = "verifier:EXPRESSION_INFO";
inline constexpr char EXTRAPOLATE_LU[] = "verifier:EXTRAPOLATE_LU";
inline constexpr char SCALARSET_INFO[] = "verifier:SCALARSET_INFO";
inline constexpr char SILENT[] = "verifier:SILENT";
inline constexpr char REDUCE[] = "verifier:REDUCE";
inline constexpr char REUSE[] = "verifier:REUSE";
inline constexpr char REUSE_KEYS[] = "verifier:REUSE_KEYS";
inline constexpr char INFCOST[] = "verifier:INFCOST";
inline constexpr char SUPCOST[] = "verifier:SUPCOST";
inline constexpr char RECORD_SOURCE[] = "verifier:RECORD_SOURCE";
inline constexpr char TAVLO_DRIFT[] = "verifier:TAVLO_DRIFT";
inline constexpr char ACTIVEPROC[] = "verifier:ACTIVEPROC";
inline constexpr char RANDOMISE[] = "verifier:RANDOMISE";
inline constexpr char EXTRAPOLATOR_FILTER[] = "verifier:EXTRAPOLATOR_FILTER";
inline constexpr char TURN_ACTION[] = "verifier:TURN_ACTION";
inline constexpr char EDGESELECTOR[] = "verifier:EDGESELECTOR";
inline constexpr char PRUNE_SATISFYING_STATES[] = "verifier:PRUNE_SATISFYING_STATES";
inline constexpr char REMAINING[] = "verifier:REMAINING";
inline constexpr char RUNBOUND[] = "verifier:RUNBOUND";

// The zone storages' setting: the value is the address of a byte, non-zero
// for exact relations between zones.
inline constexpr char EXACT_RELATION[] = "base:EXACT_RELATION";

// The "verifier:" keys.
std::span<const char* const> verifierKeys();

// The key whose text this is, as the pointer stages compare with; null when
// the text names no key.
const char* findKey(std::string_view text);

} // namespace keys

#endif
