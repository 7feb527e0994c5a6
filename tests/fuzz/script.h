#ifndef KORVEN_TESTS_FUZZ_SCRIPT_H
#define KORVEN_TESTS_FUZZ_SCRIPT_H

// The script form of a fuzz case: bytes that choose a client's session
// rather than spell it. They pick a network of 2 to 4 processes (clocks,
// bounded integers, binary, broadcast and urgent channels, urgent and
// committed locations, invariants, diagonal guards), option blocks, and
// then one command at a time: path formulas and other queries, both
// simulators' commands with states the engine itself sent earlier (now and
// then damaged), option changes, progress records, another model. Each
// command is made only once the engine has answered the one before it, so
// that it can use that answer.
//
// A broad script draws more choices from the same bytes, to reach what a
// plain one seldom does: networks of 3 to 6 processes, no clocks or more
// clocks than the storages keep room for, constants scaled beyond 16 bits,
// wide integers and long arrays, a process whose two ways into one
// location have a convex hull holding valuations neither way reaches, and
// option blocks that favour the convex hull with traces (whose finds are
// replayed, and the list refined when a replay fails) and the compact
// representation.

#include "reply_check.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A path formula put to the engine, to be put again under the reference
// options.
struct PathQuery
{
    std::size_t model = 0;     // index into Script::models()
    std::string query;
    std::string options;       // the option lines sent so far, for the report
    int chunk = 0;             // the input chunk that carried it
};

class Script
{
public:
    explicit Script(std::string_view bytes, bool broad = false) : bytes_(bytes), broad_(broad) {}

    // The next command with its input, as chunk number `chunk`; false when
    // the session is over.
    bool next(std::string& text, int chunk);

    // What a reply gave the client: states to send back later.
    void learn(const ReplyContents& contents);

    const std::vector<std::string>& models() const { return models_; }
    const std::vector<PathQuery>& pathQueries() const { return pathQueries_; }

private:
    struct Bytes
    {
        explicit Bytes(std::string_view bytes) : data(bytes) {}
        std::string_view data;
        std::size_t at = 0;
        unsigned byte() { return at < data.size() ? static_cast<unsigned char>(data[at++]) : 0u; }
        unsigned below(unsigned n) { return n == 0 ? 0 : byte() % n; }
        bool oneIn(unsigned n) { return below(n) == 0; }
        bool empty() const { return at >= data.size(); }
    };

    std::string model();
    std::string hullTrap(int p, int count);
    std::string bound(unsigned constant) const { return std::to_string(constant * scale_); }
    std::string options();
    std::string atom();
    std::string formula();
    std::string pathFormula();
    std::string otherQuery();
    std::string transitionsInput();
    std::string successorInput();
    std::string damaged(std::string text);

    Bytes bytes_;
    const bool broad_;
    int commands_ = 0;
    bool ended_ = false;
    // The model in force: its text and shape.
    std::vector<std::string> models_;
    int processes_ = 0;
    int clocks_ = 0;
    bool bounded_ = false;
    // Every clock constant of the model is multiplied by it.
    unsigned scale_ = 1;
    // The process built by hullTrap (-1 for none); its location L2 is the
    // one the hull reaches spuriously; and the length of the array f (0
    // when the model has no wide integers).
    int trap_ = -1;
    int flags_ = 0;
    // Once extrapolation was switched off, every later model is bounded.
    bool unextrapolated_ = false;
    std::vector<int> locations_;
    std::string optionLines_;
    std::vector<PathQuery> pathQueries_;
    std::vector<SymbolicText> symbolic_;
    std::vector<ConcreteText> concrete_;
};

}  // namespace fuzz

#endif
