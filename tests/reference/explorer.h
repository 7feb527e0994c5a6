#pragma once

// A plain exact explorer of the networks of model.h: explicit discrete
// states, one zone per node, no extrapolation (every clock is bounded, by
// the invariants or by staying below a clock they bound, so the exact zone
// graph is finite), no inclusion between nodes, only equality. It answers
// the networks' queries: reachability and safety over locations, integers,
// clocks and the deadlock predicate, sup and inf of every clock and integer
// under a condition, E[] and A<> by cycle detection on the graph of the
// states where the formula holds, and p --> q as no such path of not q from
// a valuation where p holds.
//
// The semantics:
// - A transition is an edge without synchronisation, a sender with one
//   receiver of another process on a binary channel, or a broadcast sender
//   with one enabled receiver of each other process that has one. The
//   sender's updates come first, then the receivers' in process order;
//   within an edge the resets come first, then the copies x = y + d in
//   order.
// - Where a process is in a committed location only transitions with an
//   edge leaving a committed location are taken; time passes only where no
//   process is in an urgent or committed location.
// - Priorities: channel levels first where both channels are ranked
//   differently, then process levels (a broadcast by its sender's, any
//   other transition by the highest of its processes). A transition fires
//   only where no higher transition's guard holds (for a broadcast, the
//   sender's guard).
// - A transition fires only where the target's invariants hold after it.
// - A deadlock: a valuation from which no transition can fire, now or
//   after any delay the invariants allow.
// - E[] f: a path along which f holds in every state and at every moment
//   of every delay, that either closes a cycle (of any duration) or ends in
//   a valuation that can neither fire a transition nor leave its node by a
//   delay. A<> f is the negation of E[] not f.

#include "tests/reference/model.h"
#include "tests/reference/zones.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korven_reference
{
    class Explorer
    {
    public:
        // Gives up (complete() is false) beyond `limit` nodes in a graph.
        Explorer(const Network& net, std::size_t limit) : net_(net), limit_(limit)
        {
            for (std::size_t l = 0; l < net.channelLevels.size(); ++l)
                for (int c : net.channelLevels[l])
                    channelLevel_[c] = int(l);
            complete_ = explore(nullptr, reachable_);
        }

        bool complete() const { return complete_; }
        std::size_t size() const { return reachable_.nodes.size(); }

        // Queries that look at the state space closely: whether each
        // location is reachable, and the bounds of every clock in `count`
        // of the reachable discrete states (spread over the order in which
        // they were found), each written as a condition on every location
        // and integer.
        std::vector<Query> probes(std::size_t count) const
        {
            std::vector<Query> out;
            for (std::size_t p = 0; p < net_.processes.size(); ++p)
                for (std::size_t l = 0; l < net_.processes[p].locations.size(); ++l) {
                    Formula at{};
                    at.kind = Formula::location;
                    at.process = int(p);
                    at.index = int(l);
                    out.push_back({Query::possibly, at, {}, {}});
                }
            std::vector<Discrete> states;
            for (const Node& n : reachable_.nodes)
                if (std::find_if(states.begin(), states.end(), [&](const Discrete& d) {
                        return d.locations == n.state.locations && d.values == n.state.values;
                    }) == states.end())
                    states.push_back(n.state);
            const std::size_t step = std::max<std::size_t>(1, states.size() / std::max<std::size_t>(count, 1));
            for (std::size_t k = 0; k < states.size() && out.size() < count * 2 + 20; k += step) {
                Formula f{};
                for (std::size_t p = 0; p < states[k].locations.size(); ++p) {
                    Formula at{};
                    at.kind = Formula::location;
                    at.process = int(p);
                    at.index = states[k].locations[p];
                    f = p == 0 ? at : Formula{Formula::conjunction, 0, 0, {}, {}, {f, at}};
                }
                for (std::size_t v = 0; v < states[k].values.size(); ++v) {
                    Formula value{};
                    value.kind = Formula::integer;
                    value.intAtom = {int(v), Relation::equal, states[k].values[v]};
                    f = Formula{Formula::conjunction, 0, 0, {}, {}, {f, value}};
                }
                for (Query::Kind kind : {Query::supremum, Query::infimum}) {
                    Query q{kind, f, {}, {}};
                    for (int x = 0; x < net_.clocks; ++x)
                        q.clocks.push_back(x);
                    out.push_back(q);
                }
            }
            return out;
        }

        // Queries that look at every valuation a discrete state reaches, not
        // only at the bounds of each clock, so that a zone the engine drops
        // (or widens) shows even where every clock keeps its bounds:
        // - for a node, a part of its zone that no other zone of its discrete
        //   state holds, which is reachable only through it;
        // - for a node, what lies across one side of its zone and in no zone
        //   of its discrete state, which is not reachable at all;
        // - for each two clocks, the largest difference reached, once where
        //   it is just reached and once where it is just exceeded.
        // At most `count` of each of the first two kinds, spread over the
        // nodes in the order in which they were found.
        std::vector<Query> valuationProbes(std::size_t count) const
        {
            std::vector<Query> out;
            std::map<Discrete, std::vector<std::size_t>> byState;
            for (std::size_t k = 0; k < reachable_.nodes.size(); ++k)
                byState[reachable_.nodes[k].state].push_back(k);
            const auto in = [&](const Discrete& s, const Zone& z) {
                return Formula{Formula::conjunction, 0, 0, {}, {}, {stateFormula(s), zoneFormula(z)}};
            };
            const std::size_t nodes = reachable_.nodes.size();
            const std::size_t step = std::max<std::size_t>(1, nodes / std::max<std::size_t>(count, 1));
            std::size_t only = 0, beyond = 0;
            for (std::size_t k = 0; k < nodes; k += step) {
                const Node& n = reachable_.nodes[k];
                Federation others;
                for (std::size_t m : byState[n.state])
                    if (m != k)
                        others.add(reachable_.nodes[m].zone);
                Federation alone(n.zone);
                if (subtract(alone, others) && !alone.empty() && only++ < count)
                    out.push_back({Query::possibly, in(n.state, alone.zones()[0]), {}, {}});
                others.add(n.zone);
                const std::vector<Constraint> sides = minimalConstraints(n.zone);
                // Each node starts at another side.
                for (std::size_t t = 0; t < sides.size(); ++t) {
                    const Constraint& c = sides[(t + k) % sides.size()];
                    // Across this side of the zone, along the others.
                    Zone outside = invariant(n.state);
                    for (const Constraint& other : sides)
                        if (&other != &c)
                            outside.tighten(other);
                    outside.tighten({c.j, c.i, complement(c.bound)});
                    outside.close();
                    Federation unreached(outside);
                    if (subtract(unreached, others) && !unreached.empty() && beyond++ < count) {
                        out.push_back({Query::possibly, in(n.state, unreached.zones()[0]), {}, {}});
                        break;
                    }
                }
            }
            for (int i = 1; i <= net_.clocks; ++i)
                for (int j = 1; j <= net_.clocks; ++j) {
                    if (i == j)
                        continue;
                    Bound top = -infinity;
                    for (const Node& n : reachable_.nodes)
                        top = std::max(top, n.zone.get(i, j));
                    if (top >= infinity)
                        continue;
                    const int c = valueOf(top);
                    // Reached: x_i - x_j >= c where c is reached, > c - 1
                    // where it is only approached; then exceeded.
                    for (const ClockAtom& a : {isWeak(top) ? ClockAtom{i - 1, j - 1, Relation::greaterEqual, c}
                                                           : ClockAtom{i - 1, j - 1, Relation::greater, c - 1},
                                               isWeak(top) ? ClockAtom{i - 1, j - 1, Relation::greater, c}
                                                           : ClockAtom{i - 1, j - 1, Relation::greaterEqual, c}}) {
                        Formula f{};
                        f.kind = Formula::clock;
                        f.clockAtom = a;
                        out.push_back({Query::possibly, f, {}, {}});
                    }
                }
            return out;
        }

        // "T" or "F"; "" when the graph it needs grew beyond the limit.
        std::string verdict(const Query& q)
        {
            switch (q.kind) {
            case Query::possibly: return somewhere(q.formula) ? "T" : "F";
            case Query::invariantly: return somewhere(negation(q.formula)) ? "F" : "T";
            case Query::potentiallyAlways: return potentiallyAlways(q.formula);
            case Query::eventually: {
                const std::string v = potentiallyAlways(negation(q.formula));
                return v.empty() ? v : v == "T" ? "F" : "T";
            }
            case Query::supremum:
            case Query::infimum: return "T";
            case Query::leadsTo: return leadsTo(q.formula, q.target);
            }
            return "";
        }

        // The lines of a bound's reply, as the engine writes them.
        std::string bounds(const Query& q) const
        {
            const bool sup = q.kind == Query::supremum;
            std::vector<Bound> clock(q.clocks.size(), sup ? -infinity : -infinity);
            std::vector<int> integer(q.integers.size(), sup ? -1 : 1 << 20);
            bool met = false;
            for (const Node& n : reachable_.nodes) {
                const Federation where = formula(q.formula, n).intersected(Federation(n.zone));
                if (where.empty())
                    continue;
                met = true;
                for (std::size_t k = 0; k < q.clocks.size(); ++k) {
                    const int x = q.clocks[k] + 1;
                    for (const Zone& z : where.zones())
                        clock[k] = std::max(clock[k], sup ? z.get(x, 0) : z.get(0, x));
                }
                for (std::size_t k = 0; k < q.integers.size(); ++k) {
                    const int v = n.state.values[std::size_t(q.integers[k])];
                    integer[k] = sup ? std::max(integer[k], v) : std::min(integer[k], v);
                }
            }
            std::string out;
            for (std::size_t k = 0; k < q.clocks.size(); ++k) {
                out += Network::clockName(q.clocks[k]);
                if (!met)
                    out += " ???\n";
                else if (sup)
                    out += clock[k] >= infinity ? std::string(" < inf\n")
                                                : (isWeak(clock[k]) ? " <= " : " < ") +
                                                      std::to_string(valueOf(clock[k])) + "\n";
                else
                    out += (isWeak(clock[k]) ? " >= " : " > ") + std::to_string(-valueOf(clock[k])) + "\n";
            }
            for (std::size_t k = 0; k < q.integers.size(); ++k)
                out += Network::intName(q.integers[k]) +
                       (!met ? std::string(" ???") : (sup ? " <= " : " >= ") + std::to_string(integer[k])) + "\n";
            return out;
        }

    private:
        struct Discrete
        {
            std::vector<int> locations, values;
            bool operator<(const Discrete& o) const
            {
                return locations != o.locations ? locations < o.locations : values < o.values;
            }
        };
        struct Node
        {
            Discrete state;
            Zone zone;
        };
        struct Graph
        {
            std::vector<Node> nodes;
            std::vector<std::vector<std::size_t>> next;
            std::vector<bool> ends;
        };
        // (process, edge) pairs, the sender first.
        using Transition = std::vector<std::pair<int, int>>;

        const Edge& edge(const std::pair<int, int>& e) const
        {
            return net_.processes[std::size_t(e.first)].edges[std::size_t(e.second)];
        }
        const Location& location(const Discrete& s, int p) const
        {
            return net_.processes[std::size_t(p)].locations[std::size_t(s.locations[std::size_t(p)])];
        }

        Zone everything() const { return Zone::everything(net_.clocks); }

        // f minus g, unless the pieces grow too many to be worth it.
        static bool subtract(Federation& f, const Federation& g)
        {
            for (const Zone& z : g.zones()) {
                f = f.minus(z);
                if (f.zones().size() > 64)
                    return false;
            }
            return true;
        }

        // The locations and values of s.
        static Formula stateFormula(const Discrete& s)
        {
            Formula f{};
            for (std::size_t p = 0; p < s.locations.size(); ++p) {
                Formula at{};
                at.kind = Formula::location;
                at.process = int(p);
                at.index = s.locations[p];
                f = p == 0 ? at : Formula{Formula::conjunction, 0, 0, {}, {}, {f, at}};
            }
            for (std::size_t v = 0; v < s.values.size(); ++v) {
                Formula value{};
                value.kind = Formula::integer;
                value.intAtom = {int(v), Relation::equal, s.values[v]};
                f = Formula{Formula::conjunction, 0, 0, {}, {}, {f, value}};
            }
            return f;
        }

        // The constraints of z that the others do not imply (clocks are
        // never negative without saying so).
        std::vector<Constraint> minimalConstraints(const Zone& z) const
        {
            std::vector<Constraint> kept;
            for (int i = 0; i < z.dimension(); ++i)
                for (int j = 0; j < z.dimension(); ++j)
                    if (i != j && z.get(i, j) < infinity && !(i == 0 && z.get(i, j) == zeroWeak))
                        kept.push_back({i, j, z.get(i, j)});
            for (std::size_t k = 0; k < kept.size();) {
                Zone without = everything();
                for (std::size_t m = 0; m < kept.size(); ++m)
                    if (m != k)
                        without.tighten(kept[m]);
                without.close();
                if (without == z)
                    kept.erase(kept.begin() + std::ptrdiff_t(k));
                else
                    ++k;
            }
            return kept;
        }

        // z as a conjunction of clock atoms.
        Formula zoneFormula(const Zone& z) const
        {
            Formula f{};
            bool first = true;
            for (const Constraint& c : minimalConstraints(z)) {
                Formula atom{};
                atom.kind = Formula::clock;
                const bool weakBound = isWeak(c.bound);
                const int value = valueOf(c.bound);
                if (c.i == 0)
                    atom.clockAtom = {c.j - 1, -1, weakBound ? Relation::greaterEqual : Relation::greater, -value};
                else
                    atom.clockAtom = {c.i - 1, c.j - 1, weakBound ? Relation::lessEqual : Relation::less, value};
                f = first ? atom : Formula{Formula::conjunction, 0, 0, {}, {}, {f, atom}};
                first = false;
            }
            if (first) {
                // Every valuation: x0 >= 0.
                f.kind = Formula::clock;
                f.clockAtom = {0, -1, Relation::greaterEqual, 0};
            }
            return f;
        }

        // Adds an atom's bounds; the caller closes the zone.
        static void tighten(Zone& z, const ClockAtom& a)
        {
            const int i = a.x + 1, j = a.y + 1;
            switch (a.relation) {
            case Relation::less: z.tighten({i, j, strict(a.constant)}); break;
            case Relation::lessEqual: z.tighten({i, j, weak(a.constant)}); break;
            case Relation::greaterEqual: z.tighten({j, i, weak(-a.constant)}); break;
            case Relation::greater: z.tighten({j, i, strict(-a.constant)}); break;
            case Relation::equal:
                z.tighten({i, j, weak(a.constant)});
                z.tighten({j, i, weak(-a.constant)});
                break;
            case Relation::notEqual: throw std::logic_error("no clock atom with !=");
            }
        }

        static void constrain(Zone& z, const ClockAtom& a)
        {
            tighten(z, a);
            z.close();
        }

        Zone invariant(const Discrete& s) const
        {
            const auto known = invariants_.find(s.locations);
            if (known != invariants_.end())
                return known->second;
            Zone z = everything();
            for (std::size_t p = 0; p < net_.processes.size(); ++p)
                for (const ClockAtom& a : location(s, int(p)).invariant)
                    tighten(z, a);
            z.close();
            invariants_.emplace(s.locations, z);
            return z;
        }

        bool timePasses(const Discrete& s) const
        {
            for (std::size_t p = 0; p < net_.processes.size(); ++p)
                if (location(s, int(p)).kind != Location::normal)
                    return false;
            return true;
        }

        bool intGuard(const Discrete& s, const Edge& e) const
        {
            for (const IntAtom& a : e.intGuard)
                if (!holds(s.values[std::size_t(a.variable)], a.relation, a.constant))
                    return false;
            return true;
        }

        bool startsHere(const Discrete& s, int p, const Edge& e) const
        {
            return s.locations[std::size_t(p)] == e.source && intGuard(s, e);
        }

        std::vector<Transition> transitions(const Discrete& s) const
        {
            const int n = int(net_.processes.size());
            std::vector<Transition> found;
            bool committed = false;
            for (int p = 0; p < n; ++p)
                committed = committed || location(s, p).kind == Location::committed;
            auto add = [&](const Transition& t) {
                bool fromCommitted = false;
                for (const auto& e : t)
                    fromCommitted = fromCommitted || location(s, e.first).kind == Location::committed;
                if (!committed || fromCommitted)
                    found.push_back(t);
            };
            for (int i = 0; i < n; ++i) {
                const std::vector<Edge>& edges = net_.processes[std::size_t(i)].edges;
                for (int k = 0; k < int(edges.size()); ++k) {
                    const Edge& e = edges[std::size_t(k)];
                    if ((e.channel >= 0 && !e.sends) || !startsHere(s, i, e))
                        continue;
                    if (e.channel < 0) {
                        add({{i, k}});
                        continue;
                    }
                    std::vector<std::vector<int>> receivers(static_cast<std::size_t>(n));
                    for (int j = 0; j < n; ++j) {
                        const std::vector<Edge>& others = net_.processes[std::size_t(j)].edges;
                        for (int r = 0; r < int(others.size()); ++r)
                            if (j != i && others[std::size_t(r)].channel == e.channel && !others[std::size_t(r)].sends &&
                                startsHere(s, j, others[std::size_t(r)]))
                                receivers[std::size_t(j)].push_back(r);
                    }
                    if (!net_.broadcast[std::size_t(e.channel)]) {
                        for (int j = 0; j < n; ++j)
                            for (int r : receivers[std::size_t(j)])
                                add({{i, k}, {j, r}});
                        continue;
                    }
                    Transition t{{i, k}};
                    choose(receivers, 0, t, add);
                }
            }
            return found;
        }

        template <typename Add>
        static void choose(const std::vector<std::vector<int>>& receivers, std::size_t j, Transition& t, Add& add)
        {
            if (j == receivers.size()) {
                add(t);
                return;
            }
            if (receivers[j].empty()) {
                choose(receivers, j + 1, t, add);
                return;
            }
            for (int r : receivers[j]) {
                t.emplace_back(int(j), r);
                choose(receivers, j + 1, t, add);
                t.pop_back();
            }
        }

        bool broadcasts(const Transition& t) const
        {
            const Edge& first = edge(t[0]);
            return first.channel >= 0 && net_.broadcast[std::size_t(first.channel)];
        }

        bool higher(const Transition& a, const Transition& b) const
        {
            if (a == b)
                return false;
            const auto ca = channelLevel_.find(edge(a[0]).channel);
            const auto cb = channelLevel_.find(edge(b[0]).channel);
            if (ca != channelLevel_.end() && cb != channelLevel_.end() && ca->second != cb->second)
                return ca->second > cb->second;
            auto level = [this](const Transition& t) {
                if (broadcasts(t))
                    return net_.level[std::size_t(t[0].first)];
                int top = 0;
                for (const auto& e : t)
                    top = std::max(top, net_.level[std::size_t(e.first)]);
                return top;
            };
            return level(a) > level(b);
        }

        // Where t's clock guards hold; for a higher broadcast only its
        // sender's guard blocks others.
        Zone guard(const Transition& t, bool senderOnly) const
        {
            Zone z = everything();
            for (const auto& e : t) {
                for (const ClockAtom& a : edge(e).clockGuard)
                    tighten(z, a);
                if (senderOnly)
                    break;
            }
            z.close();
            return z;
        }

        // The part of z where t fires: its guards hold, no higher
        // transition's guard holds, and the target's invariants hold after.
        Federation fires(const Discrete& s, const Zone& z, const Transition& t,
                         const std::vector<Transition>& all) const
        {
            Zone g = z;
            g.intersect(guard(t, false));
            g.intersect(arrival(s, t));
            Federation f(g);
            for (const Transition& other : all)
                if (!f.empty() && higher(other, t))
                    f = f.minus(guard(other, broadcasts(other)));
            return f;
        }

        Discrete target(const Discrete& s, const Transition& t) const
        {
            Discrete next = s;
            for (const auto& e : t) {
                const Edge& ed = edge(e);
                for (const IntUpdate& u : ed.updates) {
                    int& v = next.values[std::size_t(u.variable)];
                    const int max = net_.integers[std::size_t(u.variable)].max;
                    switch (u.kind) {
                    case IntUpdate::assign: v = u.constant; break;
                    case IntUpdate::increment: v = (v + 1) % (max + 1); break;
                    case IntUpdate::mirror: v = max - v; break;
                    }
                }
                next.locations[std::size_t(e.first)] = ed.target;
            }
            return next;
        }

        // t's clock updates in the order they happen, each x := y + d in
        // zone indices; a reset reads index 0, the constant 0.
        std::vector<Edge::Copy> clockUpdates(const Transition& t) const
        {
            std::vector<Edge::Copy> out;
            for (const auto& e : t) {
                for (int x : edge(e).resets)
                    out.push_back({x + 1, 0, 0});
                for (const Edge::Copy& c : edge(e).copies)
                    out.push_back({c.to + 1, c.from + 1, c.offset});
            }
            return out;
        }

        // The valuations whose image under t's clock updates meets the
        // target's invariants: the updates undone from the last, each
        // x := y + d as x - y == d with x then free.
        Zone arrival(const Discrete& s, const Transition& t) const
        {
            Zone z = invariant(target(s, t));
            const std::vector<Edge::Copy> updates = clockUpdates(t);
            for (auto u = updates.rbegin(); u != updates.rend(); ++u) {
                z.tighten({u->to, u->from, weak(u->offset)});
                z.tighten({u->from, u->to, weak(-u->offset)});
                z.close();
                z.release(u->to);
            }
            return z;
        }

        // Where in z some transition fires.
        Federation enabled(const Discrete& s, const Zone& z) const
        {
            const std::vector<Transition> all = transitions(s);
            Federation out;
            for (const Transition& t : all)
                out.add(fires(s, z, t, all));
            return out;
        }

        // The valuations of n that are deadlocked.
        Federation deadlocked(const Node& n) const
        {
            Federation live = enabled(n.state, n.zone);
            if (timePasses(n.state))
                live.down();
            return Federation(n.zone).minus(live);
        }

        Federation formula(const Formula& f, const Node& n) const
        {
            switch (f.kind) {
            case Formula::location:
                return n.state.locations[std::size_t(f.process)] == f.index ? Federation(everything()) : Federation();
            case Formula::integer:
                return holds(n.state.values[std::size_t(f.intAtom.variable)], f.intAtom.relation, f.intAtom.constant)
                           ? Federation(everything())
                           : Federation();
            case Formula::clock: {
                Zone z = everything();
                constrain(z, f.clockAtom);
                return Federation(z);
            }
            case Formula::conjunction: return formula(f.operands[0], n).intersected(formula(f.operands[1], n));
            case Formula::disjunction: {
                Federation out = formula(f.operands[0], n);
                out.add(formula(f.operands[1], n));
                return out;
            }
            case Formula::negation: return Federation(everything()).minus(formula(f.operands[0], n));
            case Formula::deadlock: return deadlocked(n);
            }
            return {};
        }

        static Formula negation(const Formula& f)
        {
            Formula n{};
            n.kind = Formula::negation;
            n.operands.push_back(f);
            return n;
        }

        bool somewhere(const Formula& f) const
        {
            for (const Node& n : reachable_.nodes)
                if (!formula(f, n).intersected(Federation(n.zone)).empty())
                    return true;
            return false;
        }

        // The zones a state enters with: time passes (as long as `within`
        // holds at every moment, when there is one) and the invariants hold.
        Federation settle(const Discrete& s, const Zone& entry, const Formula* within) const
        {
            const Zone inv = invariant(s);
            Zone z = entry;
            z.intersect(inv);
            if (!within) {
                if (timePasses(s)) {
                    z.up();
                    z.intersect(inv);
                }
                return Federation(z);
            }
            const Node probe{s, z};
            const Federation good = formula(*within, probe);
            const Federation start = Federation(z).intersected(good);
            if (!timePasses(s))
                return start;
            const Federation bad = Federation(everything()).minus(good);
            Federation out;
            for (const Zone& m : start.zones()) {
                Zone later = m;
                later.up();
                Federation leaving = Federation(later).intersected(bad);
                leaving.up();
                Federation kept = Federation(later).intersected(good).minus(leaving);
                out.add(kept.intersected(Federation(inv)));
            }
            return out;
        }

        // The graph from the initial state; with `within`, of the states
        // where it holds, each node marked when it holds an end of a path.
        bool explore(const Formula* within, Graph& g, const std::vector<Node>* starts = nullptr) const
        {
            Discrete initial;
            initial.locations.assign(net_.processes.size(), 0);
            for (const Network::Integer& v : net_.integers)
                initial.values.push_back(v.initial);
            std::map<std::pair<Discrete, std::vector<Bound>>, std::size_t> index;
            auto reach = [&](const Discrete& s, const Federation& zones, std::vector<std::size_t>* from) {
                for (const Zone& z : zones.zones()) {
                    const auto [it, fresh] = index.emplace(std::make_pair(s, z.entries()), g.nodes.size());
                    if (fresh)
                        g.nodes.push_back({s, z});
                    if (from)
                        from->push_back(it->second);
                }
            };
            if (!starts)
                reach(initial, settle(initial, Zone(net_.clocks), within), nullptr);
            else
                for (const Node& start : *starts)
                    reach(start.state, settle(start.state, start.zone, within), nullptr);
            for (std::size_t k = 0; k < g.nodes.size(); ++k) {
                if (g.nodes.size() > limit_)
                    return false;
                const Node n = g.nodes[k];
                std::vector<std::size_t> next;
                const std::vector<Transition> all = transitions(n.state);
                for (const Transition& t : all) {
                    const Discrete s = target(n.state, t);
                    const Federation fired = fires(n.state, n.zone, t, all);
                    for (Zone z : fired.zones()) {
                        for (const Edge::Copy& c : clockUpdates(t))
                            z.assign(c.to, c.from, c.offset);
                        reach(s, settle(s, z, within), &next);
                    }
                }
                g.next.push_back(next);
                if (within)
                    g.ends.push_back(pathEnds(n));
            }
            return true;
        }

        // Whether some valuation of n can neither fire a transition, now or
        // later, nor leave n's zone by a delay.
        bool pathEnds(const Node& n) const
        {
            if (!timePasses(n.state))
                return !Federation(n.zone).minus(enabled(n.state, n.zone)).empty();
            Zone later = n.zone;
            later.up();
            later.intersect(invariant(n.state));
            Federation live = enabled(n.state, later);
            live.add(Federation(later).minus(n.zone));
            live.down();
            return !Federation(n.zone).minus(live).empty();
        }

        // p --> q: from every reachable valuation where p holds and q does
        // not, no path keeps q false for ever.
        std::string leadsTo(const Formula& p, const Formula& q)
        {
            const Formula notQ = negation(q);
            std::vector<Node> starts;
            for (const Node& n : reachable_.nodes) {
                const Federation from =
                    formula(p, n).intersected(formula(notQ, n)).intersected(Federation(n.zone));
                for (const Zone& z : from.zones())
                    starts.push_back({n.state, z});
            }
            const std::string v = potentiallyAlways(notQ, &starts);
            return v.empty() ? v : v == "T" ? "F" : "T";
        }

        // E[] f, from the initial state or from `starts`.
        std::string potentiallyAlways(const Formula& f, const std::vector<Node>* starts = nullptr)
        {
            Graph g;
            if (!explore(&f, g, starts))
                return "";
            // Peel off the nodes without successors left; what remains
            // holds a cycle.
            const std::size_t n = g.nodes.size();
            std::vector<std::size_t> out(n);
            std::vector<std::vector<std::size_t>> previous(n);
            for (std::size_t k = 0; k < n; ++k) {
                if (g.ends[k])
                    return "T";
                out[k] = g.next[k].size();
                for (std::size_t w : g.next[k])
                    previous[w].push_back(k);
            }
            std::vector<std::size_t> work;
            for (std::size_t k = 0; k < n; ++k)
                if (out[k] == 0)
                    work.push_back(k);
            std::size_t removed = 0;
            while (!work.empty()) {
                const std::size_t v = work.back();
                work.pop_back();
                ++removed;
                for (std::size_t u : previous[v])
                    if (--out[u] == 0)
                        work.push_back(u);
            }
            return removed < n ? "T" : "F";
        }

        const Network& net_;
        std::size_t limit_;
        std::map<int, int> channelLevel_;   // -1 for transitions without a channel
        mutable std::map<std::vector<int>, Zone> invariants_;   // by locations
        Graph reachable_;
        bool complete_ = false;
    };
}
