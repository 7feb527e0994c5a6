#pragma once

// Random networks for the reference explorer, kept as plain data: the
// explorer reads the data, and the engine reads the same network written as
// a document. Nothing here goes through the engine's parser.
//
// Every location bounds every clock by an invariant (x <= c or x < c), so
// every zone lies in a bounded box and the exact zone graph is finite: the
// reference needs no extrapolation. Networks have 3 to 5 processes over 3
// to 6 global clocks and 1 to 3 bounded integers, binary and broadcast
// channels, urgent and committed locations and now and then diagonal guards
// and invariants, process levels and channel priorities. Broadcast
// receivers are guarded by integers only, so that who receives is a matter
// of the discrete state. The networks that copy clocks (generateCopying)
// bound their clocks otherwise; they say how.

#include "tests/generated_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korven_reference
{
    using korven_test::Draw;

    enum class Relation { less, lessEqual, equal, notEqual, greaterEqual, greater };

    inline const char* text(Relation r)
    {
        switch (r) {
        case Relation::less: return "<";
        case Relation::lessEqual: return "<=";
        case Relation::equal: return "==";
        case Relation::notEqual: return "!=";
        case Relation::greaterEqual: return ">=";
        case Relation::greater: return ">";
        }
        return "?";
    }

    inline bool holds(int a, Relation r, int b)
    {
        switch (r) {
        case Relation::less: return a < b;
        case Relation::lessEqual: return a <= b;
        case Relation::equal: return a == b;
        case Relation::notEqual: return a != b;
        case Relation::greaterEqual: return a >= b;
        case Relation::greater: return a > b;
        }
        return false;
    }

    // x `relation` constant, or x - y `relation` constant (y >= 0); clocks
    // are numbered from 0. Never notEqual.
    struct ClockAtom
    {
        int x;
        int y = -1;
        Relation relation;
        int constant;
    };

    struct IntAtom
    {
        int variable;
        Relation relation;
        int constant;
    };

    struct IntUpdate
    {
        enum Kind { assign, increment, mirror } kind;   // v = c, v = (v + 1) % (max + 1), v = max - v
        int variable;
        int constant = 0;
    };

    struct Edge
    {
        int source, target;
        std::vector<ClockAtom> clockGuard;
        std::vector<IntAtom> intGuard;
        int channel = -1;
        bool sends = false;
        std::vector<int> resets;
        // After the resets, in order: clock `to` takes the value of clock
        // `from` plus the offset.
        struct Copy
        {
            int to, from, offset = 0;
        };
        std::vector<Copy> copies;
        // The copies are written as calls of a function that copies through
        // its reference parameters.
        bool copiesCalled = false;
        std::vector<IntUpdate> updates;
    };

    struct Location
    {
        enum Kind { normal, urgent, committed } kind = normal;
        std::vector<ClockAtom> invariant;   // upper bounds only
    };

    struct Process
    {
        std::vector<Location> locations;   // L0 is the initial one
        std::vector<Edge> edges;
    };

    // A property's state formula.
    struct Formula
    {
        enum Kind { location, integer, clock, conjunction, disjunction, negation, deadlock } kind;
        int process = 0, index = 0;   // location: process and location
        IntAtom intAtom{};
        ClockAtom clockAtom{};
        std::vector<Formula> operands;
    };

    struct Query
    {
        enum Kind { possibly, invariantly, potentiallyAlways, eventually, supremum, infimum, leadsTo } kind;
        Formula formula;   // the condition of a bound; what leads to target
        // A bound's expressions: clocks, then integers.
        std::vector<int> clocks, integers;
        Formula target{};
    };

    struct Network
    {
        uint64_t seed = 0;
        int clocks = 0;
        struct Integer
        {
            int max, initial;
        };
        std::vector<Integer> integers;
        std::vector<bool> broadcast;   // per channel
        // Channel priority groups, lowest first; -1 stands for "default".
        std::vector<std::vector<int>> channelLevels;
        std::vector<Process> processes;
        std::vector<int> level;   // per process
        std::vector<Query> queries;

        // Broadcast receivers update in process order, so the processes are
        // written in another order only where there is none.
        bool hasBroadcast() const
        {
            for (bool b : broadcast)
                if (b)
                    return true;
            return false;
        }

        // Whether a copy with (or without) an offset is written as a call.
        bool callsCopy(bool offset) const
        {
            for (const Process& p : processes)
                for (const Edge& e : p.edges)
                    for (const Edge::Copy& c : e.copies)
                        if (e.copiesCalled && (c.offset != 0) == offset)
                            return true;
            return false;
        }

        bool priorities() const
        {
            if (!channelLevels.empty())
                return true;
            for (int l : level)
                if (l != 0)
                    return true;
            return false;
        }

        static std::string clockName(int x) { return "x" + std::to_string(x); }
        static std::string intName(int v) { return "n" + std::to_string(v); }
        static std::string channelName(int c) { return "c" + std::to_string(c); }

        static std::string atomText(const ClockAtom& a)
        {
            return clockName(a.x) + (a.y >= 0 ? " - " + clockName(a.y) : "") + " " + text(a.relation) + " " +
                   std::to_string(a.constant);
        }
        static std::string atomText(const IntAtom& a)
        {
            return intName(a.variable) + " " + text(a.relation) + " " + std::to_string(a.constant);
        }

        std::string updateText(const IntUpdate& u) const
        {
            const std::string v = intName(u.variable);
            const std::string max = std::to_string(integers[std::size_t(u.variable)].max);
            switch (u.kind) {
            case IntUpdate::assign: return v + " = " + std::to_string(u.constant);
            case IntUpdate::increment: return v + " = (" + v + " + 1) % (" + max + " + 1)";
            case IntUpdate::mirror: return v + " = " + max + " - " + v;
            }
            return "";
        }

        std::string formulaText(const Formula& f, const std::vector<std::string>& names) const
        {
            switch (f.kind) {
            case Formula::location:
                return names[std::size_t(f.process)] + ".L" + std::to_string(f.index);
            case Formula::integer: return atomText(f.intAtom);
            case Formula::clock: return atomText(f.clockAtom);
            case Formula::conjunction:
                return "(" + formulaText(f.operands[0], names) + " && " + formulaText(f.operands[1], names) + ")";
            case Formula::disjunction:
                return "(" + formulaText(f.operands[0], names) + " || " + formulaText(f.operands[1], names) + ")";
            case Formula::negation: return "not (" + formulaText(f.operands[0], names) + ")";
            case Formula::deadlock: return "deadlock";
            }
            return "";
        }

        std::string queryText(const Query& q, const std::vector<std::string>& names) const
        {
            const std::string f = formulaText(q.formula, names);
            switch (q.kind) {
            case Query::possibly: return "E<> " + f;
            case Query::invariantly: return "A[] " + f;
            case Query::potentiallyAlways: return "E[] " + f;
            case Query::eventually: return "A<> " + f;
            case Query::leadsTo: return f + " --> " + formulaText(q.target, names);
            case Query::supremum:
            case Query::infimum: {
                std::string list;
                for (int x : q.clocks)
                    list += (list.empty() ? "" : ", ") + clockName(x);
                for (int v : q.integers)
                    list += (list.empty() ? "" : ", ") + intName(v);
                return std::string(q.kind == Query::supremum ? "sup{" : "inf{") + f + "}: " + list;
            }
            }
            return "";
        }

        // The document, process k named names[k]; with `reversed` the
        // templates, the edges and the processes of each level are written
        // in the other order.
        std::string document(const std::vector<std::string>& names, bool reversed) const
        {
            using korven_test::GeneratedNetwork;
            std::string decl = "clock ";
            for (int x = 0; x < clocks; ++x)
                decl += (x ? ", " : "") + clockName(x);
            decl += ";\n";
            if (callsCopy(false))
                decl += "void copy(clock &to, clock &from) { to = from; }\n";
            if (callsCopy(true))
                decl += "void shift(clock &to, clock &from, const int[-3,3] d) { to = from + d; }\n";
            for (std::size_t v = 0; v < integers.size(); ++v)
                decl += "int[0," + std::to_string(integers[v].max) + "] " + intName(int(v)) + " = " +
                        std::to_string(integers[v].initial) + ";\n";
            for (std::size_t c = 0; c < broadcast.size(); ++c)
                decl += std::string(broadcast[c] ? "broadcast chan " : "chan ") + channelName(int(c)) + ";\n";
            if (!channelLevels.empty()) {
                decl += "chan priority ";
                for (std::size_t l = 0; l < channelLevels.size(); ++l)
                    for (std::size_t k = 0; k < channelLevels[l].size(); ++k) {
                        if (l + k > 0)
                            decl += k == 0 ? " < " : ", ";
                        const int c = channelLevels[l][k];
                        decl += c < 0 ? "default" : channelName(c);
                    }
                decl += ";\n";
            }
            std::string xml = "<nta>\n<declaration>" + GeneratedNetwork::escaped(decl) + "</declaration>\n";
            std::vector<std::size_t> order;
            for (std::size_t p = 0; p < processes.size(); ++p)
                order.push_back(reversed ? processes.size() - 1 - p : p);
            for (std::size_t p : order)
                xml += templateText(p, reversed);
            std::string system;
            for (std::size_t p : order)
                system += names[p] + " = T" + std::to_string(p) + "();\n";
            int top = 0;
            for (int l : level)
                top = std::max(top, l);
            system += "system ";
            bool firstLevel = true;
            for (int l = 0; l <= top; ++l) {
                std::string group;
                for (std::size_t p : order)
                    if (level[p] == l)
                        group += (group.empty() ? "" : ", ") + names[p];
                if (group.empty())
                    continue;
                system += (firstLevel ? "" : " < ") + group;
                firstLevel = false;
            }
            system += ";\n";
            return xml + "<system>" + GeneratedNetwork::escaped(system) + "</system>\n</nta>\n";
        }

    private:
        static std::string label(const char* kind, const std::string& t)
        {
            return t.empty() ? "" : "<label kind=\"" + std::string(kind) + "\">" +
                                        korven_test::GeneratedNetwork::escaped(t) + "</label>";
        }

        std::string templateText(std::size_t p, bool reversed) const
        {
            const Process& process = processes[p];
            const std::string id = "p" + std::to_string(p) + "l";
            std::string t = "<template>\n<name>T" + std::to_string(p) + "</name>\n";
            for (std::size_t l = 0; l < process.locations.size(); ++l) {
                const Location& location = process.locations[l];
                std::string invariant;
                for (const ClockAtom& a : location.invariant)
                    invariant += (invariant.empty() ? "" : " && ") + atomText(a);
                t += "<location id=\"" + id + std::to_string(l) + "\"><name>L" + std::to_string(l) + "</name>" +
                     label("invariant", invariant);
                if (location.kind == Location::urgent)
                    t += "<urgent/>";
                else if (location.kind == Location::committed)
                    t += "<committed/>";
                t += "</location>\n";
            }
            t += "<init ref=\"" + id + "0\"/>\n";
            std::vector<std::size_t> edges;
            for (std::size_t e = 0; e < process.edges.size(); ++e)
                edges.push_back(reversed ? process.edges.size() - 1 - e : e);
            for (std::size_t k : edges) {
                const Edge& e = process.edges[k];
                std::string guard, update;
                for (const ClockAtom& a : e.clockGuard)
                    guard += (guard.empty() ? "" : " && ") + atomText(a);
                for (const IntAtom& a : e.intGuard)
                    guard += (guard.empty() ? "" : " && ") + atomText(a);
                for (int x : e.resets)
                    update += (update.empty() ? "" : ", ") + clockName(x) + " = 0";
                for (const Edge::Copy& c : e.copies) {
                    const std::string d = std::to_string(c.offset < 0 ? -c.offset : c.offset);
                    update += (update.empty() ? "" : ", ") +
                              (e.copiesCalled && c.offset == 0 ? "copy(" + clockName(c.to) + ", " + clockName(c.from) + ")"
                               : e.copiesCalled ? "shift(" + clockName(c.to) + ", " + clockName(c.from) + ", " +
                                                      std::to_string(c.offset) + ")"
                               : c.offset == 0 ? clockName(c.to) + " = " + clockName(c.from)
                               : c.offset > 0 ? clockName(c.to) + " = " + d + " + " + clockName(c.from)
                                              : clockName(c.to) + " = " + clockName(c.from) + " - " + d);
                }
                for (const IntUpdate& u : e.updates)
                    update += (update.empty() ? "" : ", ") + updateText(u);
                const std::string sync = e.channel < 0 ? "" : channelName(e.channel) + (e.sends ? "!" : "?");
                t += "<transition><source ref=\"" + id + std::to_string(e.source) + "\"/><target ref=\"" + id +
                     std::to_string(e.target) + "\"/>" + label("guard", guard) + label("synchronisation", sync) +
                     label("assignment", update) + "</transition>\n";
            }
            return t + "</template>\n";
        }
    };

    namespace generation
    {
        inline Relation clockRelation(Draw& d)
        {
            static const std::vector<Relation> all = {Relation::less, Relation::lessEqual, Relation::equal,
                                                      Relation::greaterEqual, Relation::greater};
            return d.pick(all);
        }

        inline ClockAtom clockAtom(Draw& d, int clocks, bool diagonal)
        {
            ClockAtom a{d.below(std::size_t(clocks)), -1, clockRelation(d), 0};
            if (diagonal && d.chance(25)) {
                a.y = d.below(std::size_t(clocks));
                if (a.y == a.x)
                    a.y = (a.x + 1) % clocks;
                a.constant = d.between(-2, 2);
            } else {
                a.constant = d.between(0, 3);
            }
            return a;
        }

        inline IntAtom intAtom(Draw& d, const Network& net)
        {
            static const std::vector<Relation> all = {Relation::equal, Relation::notEqual, Relation::less,
                                                      Relation::greaterEqual};
            const int v = d.below(net.integers.size());
            return {v, d.pick(all), d.between(0, net.integers[std::size_t(v)].max)};
        }

        inline Formula atom(Draw& d, const Network& net, bool diagonal)
        {
            Formula f{};
            const int kind = d.below(10);
            if (kind < 4) {
                f.kind = Formula::location;
                f.process = d.below(net.processes.size());
                f.index = d.below(net.processes[std::size_t(f.process)].locations.size());
            } else if (kind < 7) {
                f.kind = Formula::integer;
                f.intAtom = intAtom(d, net);
            } else {
                f.kind = Formula::clock;
                f.clockAtom = clockAtom(d, net.clocks, diagonal);
            }
            return f;
        }

        inline Formula formula(Draw& d, const Network& net, bool diagonal)
        {
            switch (d.below(6)) {
            case 0:
            case 1: {
                Formula f{};
                f.kind = d.chance(50) ? Formula::conjunction : Formula::disjunction;
                f.operands.push_back(atom(d, net, diagonal));
                f.operands.push_back(atom(d, net, diagonal));
                return f;
            }
            case 2: {
                Formula f{};
                f.kind = Formula::negation;
                f.operands.push_back(atom(d, net, diagonal));
                return f;
            }
            default:
                return atom(d, net, diagonal);
            }
        }
    }

    struct Shape
    {
        // Diagonal guards, invariants and property atoms.
        bool diagonal = false;
        // Process levels and channel priorities now and then.
        bool priorities = true;
        // Each process times its moves on a clock of its own (x == c, or
        // x >= c with a timed loop, then x = 0).
        bool clockwork = false;
        // Process levels and channel priorities always, where one
        // transition's priority over another decides what is reachable.
        bool decisivePriorities = false;
        // Process 0 gets a loop that resets x0 but not x1, which a location
        // bounds: the loop can be taken only so often, and whether a path
        // stays in it for ever is told only by following the loop around
        // until its zones stop shrinking. No other edge resets x1, and no
        // location is urgent or committed, so that time can pass for ever
        // elsewhere.
        bool timedLoop = false;
    };

    // The queries of a network, in a random order: reachability, safety,
    // liveness, deadlock where there are no priorities, and bounds of every
    // clock and integer.
    inline void addQueries(Draw& d, Network& net, const Shape& shape)
    {
        using namespace generation;
        auto f = [&] { return formula(d, net, shape.diagonal); };
        std::vector<Query>& q = net.queries;
        for (int i = 0; i < 3; ++i)
            q.push_back({Query::possibly, f(), {}, {}});
        for (int i = 0; i < 2; ++i)
            q.push_back({Query::invariantly, f(), {}, {}});
        for (int i = 0; i < 2; ++i)
            q.push_back({Query::potentiallyAlways, f(), {}, {}});
        for (int i = 0; i < 2; ++i)
            q.push_back({Query::eventually, f(), {}, {}});
        if (shape.timedLoop) {
            // Staying in the loop, alone and with another condition.
            Formula inLoop{};
            inLoop.kind = Formula::location;
            inLoop.index = 0;
            q.push_back({Query::potentiallyAlways, inLoop, {}, {}});
            q.push_back({Query::potentiallyAlways, Formula{Formula::disjunction, 0, 0, {}, {}, {inLoop, f()}}, {}, {}});
            q.push_back({Query::eventually, Formula{Formula::negation, 0, 0, {}, {}, {inLoop}}, {}, {}});
        }
        if (!net.priorities()) {
            Formula deadlock{};
            deadlock.kind = Formula::deadlock;
            q.push_back({Query::possibly, deadlock, {}, {}});
        }
        for (Query::Kind kind : {Query::supremum, Query::infimum}) {
            // A single atom now and then, else a formula.
            Query bound{kind, d.chance(40) ? atom(d, net, false) : f(), {}, {}};
            for (int x = 0; x < net.clocks; ++x)
                bound.clocks.push_back(x);
            for (std::size_t v = 0; v < net.integers.size(); ++v)
                bound.integers.push_back(int(v));
            q.push_back(bound);
        }
        // The bounds once more over every state.
        Query everywhere{Query::supremum, {}, {}, {}};
        everywhere.formula.kind = Formula::disjunction;
        everywhere.formula.operands = {atom(d, net, false), Formula{}};
        everywhere.formula.operands[1].kind = Formula::negation;
        everywhere.formula.operands[1].operands = {everywhere.formula.operands[0]};
        for (int x = 0; x < net.clocks; ++x)
            everywhere.clocks.push_back(x);
        q.push_back(everywhere);
        d.shuffle(q);
    }

    inline Network generate(uint64_t seed, Shape shape = {})
    {
        using namespace generation;
        Draw d(seed * 0x9e3779b97f4a7c15ULL + 7);
        Network net;
        net.seed = seed;
        shape.diagonal = shape.diagonal || d.chance(30);
        net.clocks = d.between(3, 6);
        for (int v = d.between(1, 3); v > 0; --v) {
            const int max = d.between(1, 3);
            net.integers.push_back({max, d.chance(30) ? d.between(0, max) : 0});
        }
        for (int c = d.between(1, 3); c > 0; --c)
            net.broadcast.push_back(d.chance(40));

        const int processes = d.between(3, 5);
        const auto ownClock = [&](int p) {
            return shape.timedLoop ? (p == 0 ? 0 : p + 1) : p % net.clocks;
        };
        // A clock of its own for every process, and x1 for process 0's loop.
        if (shape.timedLoop)
            net.clocks = processes + 1;
        for (int p = 0; p < processes; ++p) {
            Process& process = net.processes.emplace_back();
            const int locations = d.between(2, 3);
            for (int l = 0; l < locations; ++l) {
                Location& location = process.locations.emplace_back();
                const int kind = d.below(10);
                location.kind = shape.timedLoop ? Location::normal
                                : kind == 8     ? Location::urgent
                                : kind == 9     ? Location::committed
                                                : Location::normal;
                // Every clock bounded here.
                for (int x = 0; x < net.clocks; ++x) {
                    const Relation r = d.chance(85) ? Relation::lessEqual : Relation::less;
                    // A clock of another process only bounds what its owner
                    // already bounds.
                    const int c = shape.clockwork && x == ownClock(p) ? 3 : shape.timedLoop ? 6 : d.between(2, 5);
                    location.invariant.push_back({x, -1, r, c});
                }
                if (shape.diagonal && d.chance(20)) {
                    const int x = d.below(std::size_t(net.clocks));
                    location.invariant.push_back(
                        {x, (x + 1) % net.clocks, Relation::lessEqual, d.between(0, 2)});
                }
            }
            for (int l = 0; l < locations; ++l) {
                for (int e = d.between(1, 3); e > 0; --e) {
                    Edge edge;
                    edge.source = l;
                    edge.target = d.below(std::size_t(locations));
                    if (d.chance(40)) {
                        edge.channel = d.below(net.broadcast.size());
                        edge.sends = d.chance(50);
                    }
                    const bool receivesBroadcast =
                        edge.channel >= 0 && !edge.sends && net.broadcast[std::size_t(edge.channel)];
                    const int own = ownClock(p);
                    if (shape.clockwork && !receivesBroadcast && d.chance(80))
                        edge.clockGuard.push_back(
                            {own, -1, shape.timedLoop ? Relation::greaterEqual : Relation::equal, d.between(1, 3)});
                    else if (!receivesBroadcast && d.chance(55))
                        edge.clockGuard.push_back(clockAtom(d, net.clocks, shape.diagonal));
                    if (!receivesBroadcast && d.chance(15))
                        edge.clockGuard.push_back(clockAtom(d, net.clocks, false));
                    if (d.chance(30))
                        edge.intGuard.push_back(intAtom(d, net));
                    for (int x = 0; x < net.clocks; ++x)
                        if (shape.timedLoop && x == 1)
                            continue;
                        else if (shape.clockwork ? x == own || (!shape.timedLoop && x >= processes && d.chance(25))
                                                 : d.chance(25))
                            edge.resets.push_back(x);
                    if (d.chance(45)) {
                        IntUpdate u{IntUpdate::Kind(d.below(3)), d.below(net.integers.size()), 0};
                        u.constant = d.between(0, net.integers[std::size_t(u.variable)].max);
                        edge.updates.push_back(u);
                    }
                    process.edges.push_back(edge);
                }
            }
        }

        net.level.assign(std::size_t(processes), 0);
        if (shape.decisivePriorities || (shape.priorities && d.chance(30)))
            for (int& l : net.level)
                l = d.below(3);
        if (shape.decisivePriorities) {
            // A process below another, whose own way to a location of its
            // own is blocked exactly where a higher edge is enabled.
            net.level[0] = 0;
            net.level[1] = 2;
            Process& low = net.processes[0];
            low.locations.push_back(low.locations[0]);
            low.locations.back().kind = Location::normal;
            Edge way;
            way.source = 0;
            way.target = int(low.locations.size()) - 1;
            way.clockGuard.push_back(clockAtom(d, net.clocks, false));
            low.edges.push_back(way);
            Edge back = way;
            std::swap(back.source, back.target);
            back.clockGuard.clear();
            low.edges.push_back(back);
            Edge busy;
            busy.source = busy.target = 0;
            busy.clockGuard.push_back(clockAtom(d, net.clocks, false));
            net.processes[1].edges.push_back(busy);
        }
        if (shape.timedLoop) {
            // In the initial location, so that E[] and A<> start in it.
            Process& p0 = net.processes[0];
            Location& l = p0.locations[0];
            l.kind = Location::normal;
            const int bound = d.between(3, 5);
            l.invariant[0] = {0, -1, Relation::lessEqual, 2};
            l.invariant[1] = {1, -1, Relation::lessEqual, bound};
            Edge again;
            again.source = again.target = 0;
            again.clockGuard.push_back({0, -1, Relation::greaterEqual, 1});
            again.resets = {0};
            Edge leave;
            leave.source = 0;
            leave.target = 1;
            leave.clockGuard.push_back({1, -1, Relation::greaterEqual, bound - d.below(2)});
            leave.resets = {1};
            Edge enter;
            enter.source = 1;
            enter.target = 0;
            enter.resets = {0, 1};
            for (Edge* e : {&again, &leave, &enter})
                p0.edges.push_back(*e);
        }
        if ((shape.priorities || shape.decisivePriorities) && net.broadcast.size() >= 2 &&
            (shape.decisivePriorities || d.chance(30))) {
            std::vector<int> channels;
            for (std::size_t c = 0; c < net.broadcast.size(); ++c)
                channels.push_back(int(c));
            channels.push_back(-1);
            d.shuffle(channels);
            net.channelLevels.push_back({channels[0]});
            for (std::size_t k = 1; k < channels.size(); ++k) {
                if (d.chance(70))
                    net.channelLevels.emplace_back();
                net.channelLevels.back().push_back(channels[k]);
            }
        }

        addQueries(d, net, shape);
        return net;
    }

    // A network that copies clocks into clocks (x = y) on its edges, on
    // senders and receivers alike, where most locations bound no clock:
    // what a copy reads matters only through the clocks it is copied into,
    // which another process, another location or only a query compares.
    // The zone graph stays finite all the same: the last clock, the
    // horizon, is never reset or copied into, so no clock outgrows it, and
    // process 0 bounds it in its one location; now and then that process
    // starts a new round at the bound, resetting every clock. With offsets,
    // a copy may add to the clock it reads (x = y + 2) or take from it
    // (x = y - 1, guarded by y >= 1); a clock may then outgrow the horizon,
    // and the explorer gives up on the networks whose graph that makes too
    // large.
    inline Network generateCopying(uint64_t seed, bool withOffsets = false)
    {
        using namespace generation;
        Draw d(seed * 0x9e3779b97f4a7c15ULL + 11);
        Network net;
        net.seed = seed;
        Shape shape;
        shape.priorities = false;
        shape.diagonal = d.chance(25);
        const bool offsets = withOffsets && !shape.diagonal;
        const int shared = d.between(3, 5);
        const int horizon = shared;
        net.clocks = shared + 1;
        for (int v = d.between(1, 2); v > 0; --v) {
            const int max = d.between(1, 3);
            net.integers.push_back({max, 0});
        }
        for (int c = d.between(1, 2); c > 0; --c)
            net.broadcast.push_back(d.chance(40));
        const auto sharedClock = [&] { return d.below(std::size_t(shared)); };
        // A process compares one or two clocks of its own choice, so that
        // most clocks are compared by few processes, or by none but through
        // the clocks they are copied into.
        std::vector<int> watched;
        const auto watchedClock = [&] { return watched[std::size_t(d.below(watched.size()))]; };
        const auto watchedAtom = [&](bool diagonal) {
            ClockAtom a{watchedClock(), -1, clockRelation(d), d.between(0, 4)};
            if (diagonal && d.chance(25)) {
                a.y = (a.x + 1 + d.below(std::size_t(shared - 1))) % shared;
                a.constant = d.between(-2, 2);
            }
            return a;
        };

        const int processes = d.between(3, 6);
        Process& keeper = net.processes.emplace_back();
        const int round = d.between(5, 9);
        keeper.locations.push_back({Location::normal, {{horizon, -1, Relation::lessEqual, round}}});
        if (d.chance(50)) {
            Edge again;
            again.source = again.target = 0;
            again.clockGuard.push_back({horizon, -1, Relation::equal, round});
            for (int x = 0; x < net.clocks; ++x)
                again.resets.push_back(x);
            keeper.edges.push_back(again);
        }
        for (int p = 1; p < processes; ++p) {
            Process& process = net.processes.emplace_back();
            watched = {sharedClock()};
            if (d.chance(30))
                watched.push_back(sharedClock());
            const int locations = d.between(2, 3);
            for (int l = 0; l < locations; ++l) {
                Location& location = process.locations.emplace_back();
                const int kind = d.below(10);
                location.kind = kind == 8 ? Location::urgent : kind == 9 ? Location::committed : Location::normal;
                if (d.chance(25))
                    location.invariant.push_back({watchedClock(), -1,
                                                  d.chance(85) ? Relation::lessEqual : Relation::less, d.between(1, 4)});
                if (shape.diagonal && d.chance(15)) {
                    const int x = watchedClock();
                    location.invariant.push_back({x, (x + 1) % shared, Relation::lessEqual, d.between(0, 2)});
                }
            }
            for (int l = 0; l < locations; ++l) {
                for (int e = d.between(1, 3); e > 0; --e) {
                    Edge edge;
                    edge.source = l;
                    edge.target = d.below(std::size_t(locations));
                    if (d.chance(40)) {
                        edge.channel = d.below(net.broadcast.size());
                        edge.sends = d.chance(50);
                    }
                    const bool receivesBroadcast =
                        edge.channel >= 0 && !edge.sends && net.broadcast[std::size_t(edge.channel)];
                    if (!receivesBroadcast && d.chance(40))
                        edge.clockGuard.push_back(watchedAtom(shape.diagonal));
                    if (!receivesBroadcast && d.chance(10))
                        edge.clockGuard.push_back(watchedAtom(false));
                    if (d.chance(25))
                        edge.intGuard.push_back(intAtom(d, net));
                    for (int x = 0; x < shared; ++x)
                        if (d.chance(15))
                            edge.resets.push_back(x);
                    const int copies = d.chance(50) ? (d.chance(25) ? 2 : 1) : 0;
                    for (int k = copies; k > 0; --k) {
                        const int x = sharedClock();
                        int y = d.below(std::size_t(net.clocks));
                        if (y == x)
                            y = horizon;
                        // An offset where no clock difference is compared
                        // (there it leaves zones that answer only maybe).
                        // One that takes from the clock read comes alone, on
                        // an edge of its own that does not reset that clock
                        // first, guarded so that no clock goes below 0.
                        int offset = 0;
                        if (offsets && d.chance(40)) {
                            offset = d.between(1, 3);
                            if (copies == 1 && edge.channel < 0 && d.chance(30) &&
                                std::find(edge.resets.begin(), edge.resets.end(), y) == edge.resets.end()) {
                                offset = -offset;
                                edge.clockGuard.push_back({y, -1, Relation::greaterEqual, -offset});
                            }
                        }
                        edge.copies.push_back({x, y, offset});
                    }
                    edge.copiesCalled = d.chance(30);
                    if (d.chance(40)) {
                        IntUpdate u{IntUpdate::Kind(d.below(3)), d.below(net.integers.size()), 0};
                        u.constant = d.between(0, net.integers[std::size_t(u.variable)].max);
                        edge.updates.push_back(u);
                    }
                    process.edges.push_back(edge);
                }
            }
        }
        net.level.assign(std::size_t(processes), 0);
        addQueries(d, net, shape);
        for (int i = 0; i < 2; ++i) {
            Query q{Query::leadsTo, formula(d, net, shape.diagonal), {}, {}};
            q.target = formula(d, net, shape.diagonal);
            net.queries.push_back(q);
        }
        return net;
    }
}
