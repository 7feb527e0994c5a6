#pragma once

// A compiled model with the helpers the liveness stages' tests need: states
// placed in named locations with zones written as clock predicates,
// transitions by edge, compiled predicates, and a count of the states out
// of the system's pool.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/page_blocks.h"
#include "base/pipeline.h"
#include "model/typecheck/entry_points.h"
#include "tests/verifier/compiled_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/system/successor.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

namespace liveness_testing {

using Pair = std::pair<int32_t, int32_t>;

struct LivenessModel : CompiledModel
{
    // With depth, the system gets its "#depth" meta variable before any
    // state is made.
    explicit LivenessModel(const std::string& text, bool depth = false) : CompiledModel(text)
    {
        if (system && depth)
            system->getDepthVariable();
        registry.set(stages::TRANSITION_FILTER, createTransitionFilter);
        registry.set(stages::SUCCESSOR_FILTER, createSuccessorFilter);
        registry.set(stages::COPY_FILTER, createLazyCopyFilter);
        // Enough free states that no test below makes new ones, so that
        // the size of the pool tells how many are out.
        if (system) {
            std::vector<SymbolicState*> warm;
            for (int i = 0; i < 16; ++i)
                warm.push_back(SymbolicState::allocate(system.get()));
            for (SymbolicState* s : warm)
                SymbolicState::recycle(s);
        }
    }

    // The setup of a search over the model: with the store, the searches
    // put their trace stage into the chain.
    StageSetup setup(TraceStore* store = nullptr) const
    {
        return {system.get(), store, Reduction::conservative};
    }

    ExpressionRef predicate(const std::string& text)
    {
        ZEPH::expr_t e = buildExpressionFromText(text.c_str(), &model, true);
        EXPECT_FALSE(e.empty() || model.hasErrors()) << text << ": " << diagnostics();
        return compiler->buildPredicate(e, nullptr);
    }

    // The valuations that satisfy a clock predicate ("true" for all).
    dbm::fed_t zone(const std::string& text)
    {
        SymbolicState* s = system->createInitialState();
        s->getZone().setUnconstrained();
        predicate(text)->evaluate(s);
        dbm::fed_t result = s->getZone();
        SymbolicState::recycle(s);
        return result;
    }

    Location* location(int32_t process, const std::string& name)
    {
        Process* p = system->getProcess(process);
        for (int32_t i = 0; i < p->getLocationCount(); ++i)
            if (p->getLocation(i)->getName() == name)
                return p->getLocation(i);
        ADD_FAILURE() << "no location " << name;
        return p->getLocation(0);
    }

    // A pooled state with the initial values, one location per process, the
    // zone and the trace index.
    SymbolicState* state(const std::vector<std::string>& locations, const std::string& zoneText,
                         int32_t traceIndex = -1)
    {
        SymbolicState* s = system->createInitialState();
        for (std::size_t p = 0; p < locations.size(); ++p)
            s->setLocation(int32_t(p), location(int32_t(p), locations[p]));
        s->getZone() = zone(zoneText);
        s->setTraceIndex(traceIndex);
        return s;
    }

    // The interned transition of one edge of a process, by declaration
    // order; the empty transition for -1.
    Transition edge(int32_t k, int32_t process = 0)
    {
        if (k < 0)
            return emptyTransition();
        Edge* const edges[2] = {system->getProcess(process)->getEdges()[std::size_t(k)].get(),
                                nullptr};
        return system->internTransition(edges);
    }

    bool same(const dbm::fed_t& a, const std::string& text)
    {
        const dbm::fed_t b = zone(text);
        return a.includedIn(b) && b.includedIn(a);
    }

    std::size_t freeStates() const { return system->getFreeStates().size(); }

    FilterConfiguration registry{base::processPageBlocks()};
};

inline std::string text(SymbolicState* s)
{
    std::ostringstream out;
    s->printZone(out);
    return out.str();
}

// Keeps what it is given.
struct PairSink : pipeline::Sink<Pair>
{
    bool put(Pair* pair) override
    {
        pairs.push_back(*pair);
        return true;
    }
    std::vector<Pair> pairs;
};

// Takes the states of the successors it is given, and answers as told.
struct StateSink : pipeline::Sink<Successor>
{
    ~StateSink() override
    {
        for (SymbolicState* s : states)
            SymbolicState::recycle(s);
    }
    bool put(Successor* successor) override
    {
        states.push_back(successor->state.keep());
        return answer;
    }
    std::vector<SymbolicState*> states;
    bool answer = true;
};

// Numbers the states of the chain of new successors from 1, as a trace
// store would; each case starts it again.
inline int32_t nextIndex = 1;
struct Numbering : pipeline::AbstractFilter<Successor, Successor>
{
    bool put(Successor* successor) override
    {
        successor->state->setTraceIndex(nextIndex++);
        return next->put(successor);
    }
};
inline pipeline::Connectable* createNumbering(FilterConfiguration*, const char*, const StageSetup&)
{
    return new Numbering;
}
// The engine has a createPassedList of its own (list_choice.h), which a
// test program may see as well: the tests name this one with its namespace.
inline pipeline::Connectable* createPassedList(FilterConfiguration* configuration, const char*,
                                               const StageSetup&)
{
    // The set the test put into the context, as a search's lists share one.
    CSSPassedList* list = CSSPassedList::create();
    list->setColourStates(configuration->context().colourStates);
    return list;
}

} // namespace liveness_testing
