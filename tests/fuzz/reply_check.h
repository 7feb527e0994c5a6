#ifndef KORVEN_TESTS_FUZZ_REPLY_CHECK_H
#define KORVEN_TESTS_FUZZ_REPLY_CHECK_H

// A client's reading of the engine's replies, strict enough to be an oracle:
// each reply is taken apart by the layout of its command, and whatever does
// not fit (a dot that is not doubled, a missing end mark, a record of an
// unknown kind, text after the end) is a fault. The parsers hand back what
// a client keeps of a reply (symbolic states, concrete states and their
// enabled transitions, the result letter) so that a session can send them
// back to the engine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A symbolic state text exactly as the engine wrote it; "getTransitions"
// reads the same text back.
using SymbolicText = std::string;

// One transition of a concrete state's list: the window of delays after
// which its successor exists, and its edges as (process, edge index) pairs.
struct ConcreteTransition
{
    double lower = 0.0;
    double upper = 0.0;
    bool lowerStrict = false;
    bool upperStrict = false;
    std::vector<std::pair<long, long>> edges;
};

// A concrete state as its text gives it: locations, the values (integer and
// meta variables) and the clocks, the reference clock first.
struct ConcreteText
{
    std::vector<long> locations;
    std::vector<long> values;
    std::vector<double> clocks;
    std::vector<bool> running;
    std::vector<ConcreteTransition> transitions;   // empty unless listed
};

// What one reply gave the client.
struct ReplyContents
{
    std::vector<SymbolicText> symbolic;
    std::vector<ConcreteText> concrete;
    std::optional<char> letter;     // of an answered "modelCheck"
    bool error = false;             // the status line said "error"
};

// Takes the reply of `command` (everything the engine wrote from reading
// the command line to reading the next one) apart. A fault of its layout is
// appended to `faults`, naming the command; what was read up to it is kept.
ReplyContents readReply(std::string_view command, std::string_view reply,
                        std::vector<std::string>& faults);

}  // namespace fuzz

#endif
