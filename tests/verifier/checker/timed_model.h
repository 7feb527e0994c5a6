// Small timed models whose edges really act on zones: clock guards (with
// disjunctions), clock resets, location invariants and committed or urgent
// locations, for the tests that run the registry's own successor, delay and
// transition stages.
//
// Clocks: names separated by blanks; clock k of the list is zone index
// k + 1.
//
// A process: blank-separated tokens; its locations are L0 .. Ln, as many as
// the highest number named (at least L0):
//   cN / uN             LN is committed / urgent
//   @N:c,c,...          the invariant of LN
//   N>M[:guard][/x,y]   an edge from LN to LM with the guard, resetting the
//                       clocks listed to 0
// A guard is a disjunction of conjunctions: "x<=1|x>=3,y<2". A constraint is
// a clock or a difference of two clocks, an operator among < <= == >= >, and
// an integer.
// Zones are written the same way; "true" is every valuation, "false" none.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace testing_support {

// Sets clocks to 0, through the state, so that stepping back sees it.
class Reset : public TrivialExpression
{
public:
    explicit Reset(std::vector<uint32_t> clocks) : clocks_(std::move(clocks)) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override
    {
        for (uint32_t c : clocks_)
            state->updateValue(c, 0);
        return 1;
    }

private:
    // Zone indices, not positions in the clock list: the first named clock is 1.
    std::vector<uint32_t> clocks_;
};

// The constructor turns the texts into a System once; afterwards tests address it by process
// number, location number, edge order and clock name. Edges are handed out as raw pointers that
// rely on the model's system staying alive.
class TimedModel
{
public:
    TimedModel(const std::string& clocks, const std::vector<std::string>& processes)
        : system(new System)
    {
        // The reference clock has to be added first: it takes index 0, which constraints() uses
        // for the missing side of a single-clock bound, and moves the named clocks to 1 and up.
        system->addClock("t(0)");
        std::istringstream names(clocks);
        for (std::string name; names >> name;) {
            system->addClock(name);
            clocks_[name] = uint32_t(system->getClockCount() - 1);
        }
        // All plans are split before any process is built, because the location table is sized for
        // the whole system before addProcess appends to it.
        std::vector<std::vector<std::string>> plans;
        uint32_t total = 0;
        for (const std::string& plan : processes) {
            std::istringstream in(plan);
            plans.emplace_back();
            for (std::string token; in >> token;)
                plans.back().push_back(token);
            total += uint32_t(locationsOf(plans.back()));
        }
        system->setNumberOfLocations(total);
        for (std::size_t p = 0; p < plans.size(); ++p)
            addProcess(int32_t(p), plans[p]);
        // Runs last, once each process has its locations and edges.
        system->analyseProcesses();
    }
    TimedModel(const TimedModel&) = delete;
    TimedModel& operator=(const TimedModel&) = delete;

    // Edge k (in the order written) of process p.
    Edge* edge(int32_t p, std::size_t k) const { return edges_.at(std::size_t(p)).at(k); }

    // The system's interned transition of the edges.
    Transition transition(std::vector<Edge*> edges) const
    {
        // internTransition reads the edges up to a null pointer. The vector is taken by value, so
        // the caller's list does not grow.
        edges.push_back(nullptr);
        return system->internTransition(edges.data());
    }

    // Each member between bars becomes one zone and the result is their union: "x<=1|x>=3,y<2"
    // joins x<=1 with the zone where both x>=3 and y<2. An empty text has no members and so gives
    // no valuation, like "false".
    dbm::fed_t zone(const std::string& text) const
    {
        const uint32_t n = uint32_t(system->getClockCount());
        dbm::fed_t out(n);
        if (text == "false")
            return out;
        std::istringstream in(text);
        for (std::string member; std::getline(in, member, '|');) {
            dbm::fed_t z(n);
            // A new federation is empty and constraints can just shrink it, so it must first be
            // opened to every valuation. For "true" there are no constraints and it stays that
            // way.
            z.setUnconstrained();
            const std::vector<dbm::difference_t> cs = constraints(member);
            if (!cs.empty())
                z.restrictAll(cs.data(), uint32_t(cs.size()));
            out.uniteWith(z);
        }
        return out;
    }

    // A pooled state in the given locations (one per process) with the zone.
    SymbolicState* state(const std::vector<int32_t>& locations, const std::string& zoneText)
    {
        // Comes from the pool as a bare pointer; nothing in this class recycles it, so that falls
        // to whoever receives it.
        SymbolicState* s = SymbolicState::allocate(system.get());
        for (int32_t p = 0; p < system->getProcessCount(); ++p)
            s->setLocation(p, system->getProcess(p)->getLocation(locations.at(std::size_t(p))));
        s->getZone() = zone(zoneText);
        // Set explicitly, so that nothing depends on what a pooled state held before.
        s->setTraceIndex(-1);
        s->setTraceFlag(0);
        return s;
    }

    // Inclusion both ways compares the sets of valuations, not how they are split into zones:
    // "x<=1|x<=3" is the same as "x<=3". The dimensions are compared first, so inclusion is asked
    // just of federations over equally many clocks.
    bool same(const dbm::fed_t& f, const std::string& text) const
    {
        const dbm::fed_t z = zone(text);
        return f.dimension() == z.dimension() && f.includedIn(z) && z.includedIn(f);
    }

    // The zone's constraints as text; "empty" for no valuation.
    static std::string text(const dbm::fed_t& f)
    {
        if (f.isEmpty())
            return "empty";
        std::ostringstream os;
        bool first = true;
        for (const dbm::zone_t& z : f) {
            os << (first ? "" : " | ");
            first = false;
            const uint32_t n = z.dimension();
            // Prints the encoded bounds as stored, so "<3" and "<=3" give different numbers. The
            // diagonal and infinite bounds are left out.
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t j = 0; j < n; ++j)
                    if (i != j && z.at(i, j) != dbm::INF)
                        os << "(" << i << "," << j << ":" << z.at(i, j) << ")";
        }
        return os.str();
    }

    // The usual stages of a search.
    static void registerStages(FilterConfiguration& registry)
    {
        registry.set(stages::TRANSITION_FILTER, createTransitionFilter);
        registry.set(stages::SUCCESSOR_FILTER, createSuccessorFilter);
        registry.set(stages::COPY_FILTER, createLazyCopyFilter);
        registry.set(stages::DELAY_FILTER, createDelayFilter);
    }

    // Also keeps the processes, and through them the edges behind edges_, alive.
    base::ObjectRef<System> system;

private:
    // Turns each comma-separated item into one or two bounds of the form clock i minus clock j.
    // With clocks "x y", "x-y<3" gives {1, 2, strict 3} and "y>=2" gives {0, 2, weak -2}. An item
    // without an operator, such as "false", or with an unknown clock throws.
    std::vector<dbm::difference_t> constraints(const std::string& text) const
    {
        std::vector<dbm::difference_t> out;
        std::istringstream in(text);
        for (std::string item; std::getline(in, item, ',');) {
            if (item.empty() || item == "true")
                continue;
            const std::size_t op = item.find_first_of("<>=");
            const std::string lhs = item.substr(0, op);
            std::size_t end = op;
            while (end < item.size() && (item[end] == '<' || item[end] == '>' || item[end] == '='))
                ++end;
            const std::string relation = item.substr(op, end - op);
            const int32_t value = std::stoi(item.substr(end));
            // Index 0 is the reference clock, so "x<=5" is read as x minus zero.
            uint32_t i = 0, j = 0;
            // The minus sign is looked for left of the operator, so a negative value as in
            // "x-y<-3" is not taken for a difference.
            const std::size_t minus = lhs.find('-');
            if (minus == std::string::npos) {
                i = clocks_.at(lhs);
            } else {
                i = clocks_.at(lhs.substr(0, minus));
                j = clocks_.at(lhs.substr(minus + 1));
            }
            // Equality passes both tests and needs both bounds: "x==2" becomes x-0<=2 and 0-x<=-2.
            if (relation == "<" || relation == "<=" || relation == "==")
                out.push_back({i, j, dbm::makeBound(value, relation == "<")});
            // A lower bound is stored as an upper bound on the reverse difference, hence the
            // swapped indices and the negated value.
            if (relation == ">" || relation == ">=" || relation == "==")
                out.push_back({j, i, dbm::makeBound(-value, relation == ">")});
        }
        return out;
    }

    // Chains the constraints with AndExpr from the left. Null when there are none, as for "true"
    // or an empty text.
    ExpressionRef conjunction(const std::string& text) const
    {
        ExpressionRef out;
        for (const dbm::difference_t& c : constraints(text)) {
            ExpressionRef e(new SimpleConstraintExpr(c));
            out = out ? ExpressionRef(new AndExpr(out, e)) : e;
        }
        return out;
    }

    // Chains the members with OrExpr from the left. An empty text gives null, which addProcess
    // replaces by a constant.
    ExpressionRef guard(const std::string& text) const
    {
        ExpressionRef out;
        std::istringstream in(text);
        for (std::string member; std::getline(in, member, '|');) {
            ExpressionRef e = conjunction(member);
            out = out ? ExpressionRef(new OrExpr(out, e)) : e;
        }
        return out;
    }

    static int32_t locationsOf(const std::vector<std::string>& tokens)
    {
        // Starting from 0 gives even a process without tokens its L0.
        int32_t highest = 0;
        for (const std::string& t : tokens) {
            // An edge token starts with its source number; the others have one leading character
            // to skip. stoi stops at the first non-digit, so constants in guards and invariants
            // are not counted: "0>2:x<=9" yields 0 and 2.
            const std::size_t start = std::isdigit(static_cast<unsigned char>(t[0])) ? 0 : 1;
            highest = std::max(highest, std::stoi(t.substr(start)));
            const std::size_t arrow = t.find('>');
            // Restricted to edges, since an invariant such as "@1:x>=5" also contains '>'.
            if (start == 0 && arrow != std::string::npos)
                highest = std::max(highest, std::stoi(t.substr(arrow + 1)));
        }
        return highest + 1;
    }

    // Goes over the tokens twice: first for the flags, which a location needs when it is created,
    // then for invariants and edges, which need the locations to exist. Tokens may therefore come
    // in any order.
    void addProcess(int32_t p, const std::vector<std::string>& tokens)
    {
        const int32_t count = locationsOf(tokens);
        std::vector<bool> committed(static_cast<std::size_t>(count));
        std::vector<bool> urgent(static_cast<std::size_t>(count));
        for (const std::string& t : tokens) {
            if (t[0] == 'c')
                committed[std::size_t(std::stoi(t.substr(1)))] = true;
            else if (t[0] == 'u')
                urgent[std::size_t(std::stoi(t.substr(1)))] = true;
        }
        ProcessRef process(new Process(count, "P" + std::to_string(p)));
        for (int32_t l = 0; l < count; ++l) {
            Location* loc = appendLocation(system->getLocationTable(), p, l, "L" + std::to_string(l),
                                           committed[std::size_t(l)], urgent[std::size_t(l)]);
            process->setLocation(l, loc);
        }
        process->setInitialLocation(process->getLocation(0));
        std::vector<EdgeRef> edges;
        // Added even if the process has no edges, so that row p of edges_ belongs to process p.
        edges_.emplace_back();
        for (const std::string& t : tokens) {
            if (t[0] == 'c' || t[0] == 'u')
                continue;
            if (t[0] == '@') {
                const std::size_t colon = t.find(':');
                process->getLocation(std::stoi(t.substr(1)))
                    ->setInvariant(conjunction(t.substr(colon + 1)), t.substr(colon + 1));
                continue;
            }
            // The first '>' is the arrow, because just the source number stands before it; those
            // of the guard come later.
            const std::size_t arrow = t.find('>');
            const std::size_t colon = t.find(':');
            const std::size_t slash = t.find('/');
            EdgeRef e(new Edge);
            e->setSource(process->getLocation(std::stoi(t.substr(0, arrow))));
            e->setTarget(process->getLocation(std::stoi(t.substr(arrow + 1))));
            // The guard runs from the colon to the slash, or to the end without one. In
            // "0>1:x>=2/y" the colon is at 3 and the slash at 8, so 4 characters are taken:
            // "x>=2".
            const std::string guardText =
                colon == std::string::npos
                    ? std::string()
                    : t.substr(colon + 1,
                               slash == std::string::npos ? std::string::npos : slash - colon - 1);
            ExpressionRef g = guard(guardText);
            // The clock guard is the second argument; the first is constantly true, and so is the
            // second when no guard is written.
            e->setGuard(new Constant(1), g ? g : ExpressionRef(new Constant(1)), guardText);
            e->setSync(new Constant(0), {}, "");
            if (slash != std::string::npos) {
                std::vector<uint32_t> reset;
                std::istringstream names(t.substr(slash + 1));
                for (std::string name; std::getline(names, name, ',');)
                    reset.push_back(clocks_.at(name));
                e->setAssignment(new Reset(reset), t.substr(slash + 1));
            }
            edges.push_back(e);
            edges_.back().push_back(e.get());
        }
        // The local references end with this call, so the raw pointers in edges_ depend on the
        // process holding its own.
        process->setEdges(edges);
        system->addProcess(process);
    }

    std::map<std::string, uint32_t> clocks_;
    std::vector<std::vector<Edge*>> edges_;
};

} // namespace testing_support
