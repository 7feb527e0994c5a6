#ifndef KORVEN_TESTS_FUZZ_SESSION_H
#define KORVEN_TESTS_FUZZ_SESSION_H

// One client session built from a (model, queries) pair and played against
// the command loop in this process, for the fuzz target and the replay of
// its corpus.
//
// A case is text: each line before the first line that begins with "<" is a
// query, and the rest is the model document. The session sends cheap
// statistical parameters, the model, each query to "modelCheck", asks for
// the initial states of both simulators and ends with "version". Whatever
// the text holds, the engine must answer it: an internal fault (the loop's
// status 1), an exception that leaves the loop, or a crash is a finding.

#include <string>
#include <string_view>

namespace fuzz {

struct Outcome
{
    int status = 0;          // of the command loop; -1 when an exception left it
    std::string output;      // standard output of the session
    std::string fault;       // the escaping exception's text, if any
};

// The protocol input of a case.
std::string sessionInput(std::string_view text);

// Plays the case with standard input and output redirected. The engine's
// options, seed and current system are reset first and dropped afterwards.
Outcome playCase(std::string_view text);

}  // namespace fuzz

#endif
