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

// Keys of the symbolic searches. Each is sent by configureSearchPipeline;
// everything else a stage needs it is given typed.
inline constexpr char SYSTEM[] = "verifier:SYSTEM";
inline constexpr char TRACESTORE[] = "verifier:TRACESTORE";
inline constexpr char SPACEOPT[] = "verifier:SPACEOPT";

// The "verifier:" keys.
std::span<const char* const> verifierKeys();

// The key whose text this is, as the pointer stages compare with; null when
// the text names no key.
const char* findKey(std::string_view text);

} // namespace keys

#endif
