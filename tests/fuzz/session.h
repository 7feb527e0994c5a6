#ifndef KORVEN_TESTS_FUZZ_SESSION_H
#define KORVEN_TESTS_FUZZ_SESSION_H

// One client session built from a (model, queries) pair and played against
// the command loop in this process, for the fuzz target and the replay of
// its corpus.
//
// A case is text in one of two forms. In the first, each line before the
// first line that begins with "<" is a query, and the rest is the model
// document. In the second, which starts with the line "@", the model is
// made from a fixed document of one template P (locations A, the initial
// one, and B; an edge from A to B and one back) whose texts are the lines
// that follow, escaped for XML, in this order: global declarations,
// template parameters, local declarations, the invariant of A, and the
// select, guard, synchronisation and update of the edge to B; then the
// system line ("system P;" when empty) and the queries, one a line. An empty
// text leaves its label out. The first form reaches the XML reader and
// whatever a document can hold; the second keeps the document sound, so
// that mutations reach the compiler and the checkers.
//
// The session sends cheap statistical parameters, the model, each query to
// "modelCheck", asks for the initial states of both simulators and ends
// with "version".
//
// A case whose first line is "!" is in the script form (script.h): the
// bytes after that line choose the session command by command; after a
// first line "!+" they choose a broad script.
//
// Whatever the case holds, the engine must answer it: an internal fault
// (the loop's status 1), an exception that leaves the loop, a crash, a
// reply that breaks the framing of its command (reply_check.h) is a
// finding. For the path formulas of a script, so is a definite letter (T
// or F) that contradicts the definite letter of the same query on the same
// model, asked again in a session of its own under representation 0 and
// breadth-first order with the other options at their defaults.

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct Outcome
{
    int status = 0;          // of the command loop; -1 when an exception left it
    std::string output;      // standard output of the session
    std::string fault;       // the escaping exception's text, if any
    std::vector<std::string> findings;   // broken replies, contradicting letters
};

// Text escaped for XML, and a label element of that text ("" when empty).
std::string escaped(std::string_view text);
std::string label(const char* kind, std::string_view text);

// The protocol input of a case.
std::string sessionInput(std::string_view text);

// Plays the case with standard input and output redirected. The engine's
// options, seed and current system are reset first and dropped afterwards.
Outcome playCase(std::string_view text);

}  // namespace fuzz

#endif
