// A small model for tests of the passed lists and of the bit-state and
// convex-hull passed/waiting lists: one process of three locations, the
// integer i, the meta variable m, and one clock x or two clocks x and y.
// Zones are written as spans lo <= x <= hi (with 0 <= y <= 10 when there is
// a second clock), so one table of cases reads the same over both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/pipeline.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"

namespace list_fixture {

struct Span
{
    int32_t lo;
    int32_t hi;
    friend bool operator==(const Span&, const Span&) = default;
};

// lo <= x <= hi, and 0 <= y <= 10 in dimension 3.
inline dbm::zone_t zoneOf(uint32_t dimension, const Span& s)
{
    if (dimension == 2) {
        const dbm::entry_t m[] = {dbm::boundLE(0), dbm::boundLE(-s.lo), dbm::boundLE(s.hi),
                                  dbm::boundLE(0)};
        return dbm::zone_t(m, 2);
    }
    const dbm::entry_t m[] = {
        dbm::boundLE(0),    dbm::boundLE(-s.lo),     dbm::boundLE(0),
        dbm::boundLE(s.hi), dbm::boundLE(0),         dbm::boundLE(s.hi),
        dbm::boundLE(10),   dbm::boundLE(10 - s.lo), dbm::boundLE(0),
    };
    return dbm::zone_t(m, 3);
}

// The spans of the members, in federation order.
inline std::vector<Span> spansOf(const dbm::fed_t& f)
{
    std::vector<Span> out;
    for (const dbm::zone_t& z : f)
        out.push_back(Span{-(z.at(0, 1) >> 1), z.at(1, 0) >> 1});
    return out;
}

inline std::string text(const std::vector<Span>& spans)
{
    std::string s;
    for (const Span& span : spans)
        s += "[" + std::to_string(span.lo) + "," + std::to_string(span.hi) + "]";
    return s;
}

// The members in this order, none dropped for being covered by another.
inline dbm::fed_t federationOf(uint32_t dimension, const std::vector<Span>& spans)
{
    dbm::fed_t f(dimension);
    for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
        dbm::fed_node_t* node = dbm::fed_t::allocateNode(nullptr);
        node->zone = zoneOf(dimension, *s);
        f.pushNode(node);
    }
    return f;
}

// Writes down what a list forwards, gives the state back to the pool and
// refuses: the lists must not care.
struct Recorder : pipeline::Sink<Successor>
{
    struct Entry
    {
        int32_t i;
        std::vector<Span> spans;
    };
    std::vector<Entry> entries;

    bool put(Successor* successor) override
    {
        entries.push_back({successor->state->getVariables()[0], spansOf(successor->state->getZone())});
        return false;
    }
};

struct ListModel
{
    explicit ListModel(int32_t clocks)
        : model({3}, clocks == 1 ? std::vector<std::string>{"x"} : std::vector<std::string>{"x", "y"})
    {
        model.system->addStateVariable("i", 0, 100, 0);
        model.system->addMetaVariable("m", 0, 10, 0);
        model.finish();
    }

    System* system() { return model.system.get(); }
    uint32_t dimension() { return uint32_t(model.system->getClockCount()); }

    // A pooled state in the location, with i, the zones in this order and
    // the trace words.
    SymbolicState* state(int32_t i, const std::vector<Span>& spans, int32_t flag = 1,
                         int32_t index = -1, int32_t location = 0)
    {
        SymbolicState* s = SymbolicState::allocate(system());
        s->setLocation(0, model.at(0, location));
        s->getVariables()[0] = i;
        s->getMetaVariables()[0] = 3;
        s->setTraceFlag(flag);
        s->setTraceIndex(index);
        s->setZone(federationOf(dimension(), spans));
        return s;
    }

    // Whether the state is the one the pool hands out next: a list that
    // dropped a state gave it back.
    bool isNextInPool(SymbolicState* s)
    {
        SymbolicState* again = SymbolicState::allocate(system());
        SymbolicState::recycle(again);
        return again == s;
    }

    testing_support::StateModel model;
};

// A table of sequences run over one clock and over two; Sequence has a name.
template <class Sequence>
struct SequenceCase
{
    int32_t clocks;
    Sequence sequence;
};

// A failing case shows its name, not the bytes of its pointers.
template <class Sequence>
void PrintTo(const SequenceCase<Sequence>& c, std::ostream* os)
{
    *os << c.clocks << " clock(s), " << c.sequence.name;
}

template <class Sequence, std::size_t N>
std::vector<SequenceCase<Sequence>> sequenceCases(const Sequence (&sequences)[N])
{
    std::vector<SequenceCase<Sequence>> cases;
    for (int32_t clocks : {1, 2})
        for (const Sequence& s : sequences)
            cases.push_back({clocks, s});
    return cases;
}

// OneClock_ or TwoClocks_ and the sequence's name.
template <class Sequence>
std::string sequenceCaseName(const ::testing::TestParamInfo<SequenceCase<Sequence>>& info)
{
    return std::string(info.param.clocks == 1 ? "OneClock" : "TwoClocks") + "_" +
           info.param.sequence.name;
}

} // namespace list_fixture
