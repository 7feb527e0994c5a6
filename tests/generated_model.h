#pragma once

// Random networks of timed automata, for tests that hold the engine against
// itself: one seed always gives the same network, on every platform (the
// draws are made here, not by the standard library's distributions).
//
// A network has 3 to 5 processes, each of a template of its own, over
// global and local clocks, bounded integers, binary and broadcast channels
// (and, when asked, an urgent one), with normal, urgent and committed
// locations, invariants, clock and integer guards, resets and integer
// updates (when asked, reading a selected value), and, now and then,
// process and channel priorities. Integer updates never leave their
// variable's range, also where several edges of one synchronisation update
// the same variable, so no query ends in an evaluation error. Each network
// comes with a mixed list of E<>, A[], E[], A<> and --> properties over its
// locations, integers and clocks.
//
// Process names are not fixed: the model and its properties are written for
// a list of names, so the same network can be checked under others.

#include "tests/xml_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korven_test
{
    // splitmix64: small, fast and the same everywhere.
    class Draw
    {
    public:
        explicit Draw(uint64_t seed) : state_(seed) {}

        uint64_t next()
        {
            uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            return z ^ (z >> 31);
        }
        // 0 .. n-1.
        int below(std::size_t n) { return int(next() % n); }
        int between(int lo, int hi) { return lo + below(std::size_t(hi - lo + 1)); }
        bool chance(int percent) { return below(100) < percent; }
        template <typename T>
        const T& pick(const std::vector<T>& items) { return items[std::size_t(below(items.size()))]; }
        template <typename T>
        void shuffle(std::vector<T>& items)
        {
            for (std::size_t i = items.size(); i > 1; --i)
                std::swap(items[i - 1], items[std::size_t(below(i))]);
        }

    private:
        uint64_t state_;
    };

    // How a network is written: neither changes what it does.
    struct Layout
    {
        // Each template's edges in the reverse order.
        bool edgesReversed = false;
        // The templates and, within each priority level, the processes in
        // the reverse order. Broadcast receivers update in process order,
        // so this keeps verdicts only where a network has no broadcast
        // channel.
        bool processesReversed = false;
        // Progress measures, which put reachability searches on the
        // sweep-line lists: the first integer, and it again while process 0
        // is in L1. Two measures whose values need not be comparable.
        bool progressMeasures = false;
        // The integers (and the scratch variable) declared meta: the same
        // runs, from other declarations.
        bool metaIntegers = false;
        // A transition's select written after its other labels, which read
        // the name it declares.
        bool selectLast = false;
    };

    // What kind of network to draw.
    struct Shape
    {
        int minProcesses = 3;
        int maxProcesses = 5;
        // Only weak clock bounds (<=, >=, ==) and no clock differences, in
        // the model and in its properties.
        bool closed = false;
        // Just one clock, x.
        bool oneClock = false;
        // Edges leave each location, 1 to this many.
        int maxEdges = 2;
        // Nothing that makes the model itself refuse lower and upper bounds
        // apart: no priorities, no clock guards on broadcast receivers and
        // no clock differences.
        bool lowerUpperFit = false;
        // An urgent channel u0 besides the others: its edges have no clock
        // guards, and time may not pass while one of its steps is enabled.
        bool urgentChannel = false;
        // A global scratch variable s in [0,3]: integer updates go through
        // it (s = value, n = s), so each step writes it before reading it,
        // and some properties read it.
        bool scratch = false;
        // How often, in percent, the channels are ordered and, apart from
        // that, the processes put on levels.
        int priorityChance = 35;
        // About twice as many committed locations.
        bool moreCommitted = false;
        // Now and then an edge selects a value i in [0,1] that its integer
        // guard or update reads.
        bool select = false;
        // Edges lead mostly to later locations, so that fewer locations
        // are entered again through a loop.
        bool fewLoops = false;
        // A broadcast receiver with a clock guard leads into a committed
        // location (but the initial one).
        bool committedAfterGuardedReceiver = false;
    };

    struct GeneratedNetwork
    {
        struct Integer
        {
            std::string name;
            int max;        // the range is [0, max]
            int initial;
        };
        struct Location
        {
            enum Kind { normal, urgent, committed } kind;
            std::string invariant;   // "" for none
        };
        // Texts in the template's scope; "" for none.
        struct Edge
        {
            std::size_t source, target;
            std::string guard, sync, update;
            // "i : int[0,1]", or "" for none.
            std::string select;
        };
        // Process k is the only instance of template T<k>; its locations are
        // L0, L1, ..., L0 the initial one.
        struct Process
        {
            std::vector<std::string> clocks;   // local ones
            std::vector<Integer> ints;         // local ones
            std::vector<Location> locations;
            std::vector<Edge> edges;
        };

        uint64_t seed = 0;
        std::vector<std::string> clocks;
        std::vector<Integer> ints;
        std::vector<std::string> binary, broadcast, urgent;
        std::string channelPriority;   // a declaration, or ""
        std::vector<Process> processes;
        // The processes by priority level, lowest first.
        std::vector<std::vector<std::size_t>> levels;
        bool scratch = false;
        // Texts in which "@k" (k a digit) stands for the name of process k.
        std::vector<std::string> properties;
        bool clockGuardedReceivers = false;

        bool priorities() const { return levels.size() > 1 || !channelPriority.empty(); }

        // The document for newXMLSystem2/3, process k named names[k].
        std::string document(const std::vector<std::string>& names, const Layout& layout = {}) const
        {
            std::string decl = "clock " + joined(clocks, ", ") + ";\n";
            for (const Integer& v : ints)
                decl += declaration(v, layout.metaIntegers);
            if (scratch)
                decl += declaration({"s", 3, 0}, layout.metaIntegers);
            if (!binary.empty())
                decl += "chan " + joined(binary, ", ") + ";\n";
            if (!broadcast.empty())
                decl += "broadcast chan " + joined(broadcast, ", ") + ";\n";
            if (!urgent.empty())
                decl += "urgent chan " + joined(urgent, ", ") + ";\n";
            decl += channelPriority;
            std::string xml = "<nta>\n<declaration>" + escaped(decl) + "</declaration>\n";

            std::vector<std::size_t> order;
            for (std::size_t p = 0; p < processes.size(); ++p)
                order.push_back(layout.processesReversed ? processes.size() - 1 - p : p);
            for (std::size_t p : order)
                xml += templateElement(p, layout);

            std::string system;
            for (std::size_t p : order)
                system += "@" + std::to_string(p) + " = T" + std::to_string(p) + "();\n";
            system += "system ";
            for (std::size_t l = 0; l < levels.size(); ++l) {
                std::vector<std::size_t> level = levels[l];
                if (layout.processesReversed)
                    std::reverse(level.begin(), level.end());
                for (std::size_t i = 0; i < level.size(); ++i)
                    system += (i > 0 ? ", @" : l > 0 ? " < @" : "@") + std::to_string(level[i]);
            }
            system += ";\n";
            if (layout.progressMeasures)
                system += "progress { " + ints[0].name + "; @0.L1 : " + ints[0].name + "; }\n";
            xml += "<system>" + escaped(named(system, names)) + "</system>\n</nta>\n";
            return xml;
        }

        std::vector<std::string> queries(const std::vector<std::string>& names) const
        {
            std::vector<std::string> texts;
            for (const std::string& p : properties)
                texts.push_back(named(p, names));
            return texts;
        }

        static std::string named(std::string_view text, const std::vector<std::string>& names)
        {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '@' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
                    out += names.at(std::size_t(text[++i] - '0'));
                else
                    out += text[i];
            }
            return out;
        }

        static std::string escaped(std::string_view text) { return xmlEscaped(text); }

        static std::string joined(const std::vector<std::string>& parts, const char* separator)
        {
            std::string out;
            for (const std::string& p : parts)
                out += (out.empty() ? "" : separator) + p;
            return out;
        }

    private:
        static std::string declaration(const Integer& v, bool meta)
        {
            return (meta ? "meta int[0," : "int[0,") + std::to_string(v.max) + "] " + v.name +
                   (v.initial ? " = " + std::to_string(v.initial) : "") + ";\n";
        }

        static std::string label(const char* kind, const std::string& text)
        {
            return text.empty() ? "" : "<label kind=\"" + std::string(kind) + "\">" + escaped(text) + "</label>";
        }

        std::string templateElement(std::size_t p, const Layout& layout) const
        {
            const Process& process = processes[p];
            const std::string id = "p" + std::to_string(p) + "l";
            std::string t = "<template>\n<name>T" + std::to_string(p) + "</name>\n";
            std::string local;
            if (!process.clocks.empty())
                local += "clock " + joined(process.clocks, ", ") + ";\n";
            for (const Integer& v : process.ints)
                local += declaration(v, layout.metaIntegers);
            if (!local.empty())
                t += "<declaration>" + escaped(local) + "</declaration>\n";
            for (std::size_t l = 0; l < process.locations.size(); ++l) {
                const Location& location = process.locations[l];
                t += "<location id=\"" + id + std::to_string(l) + "\"><name>L" + std::to_string(l) +
                     "</name>" + label("invariant", location.invariant);
                if (location.kind == Location::urgent)
                    t += "<urgent/>";
                else if (location.kind == Location::committed)
                    t += "<committed/>";
                t += "</location>\n";
            }
            t += "<init ref=\"" + id + "0\"/>\n";
            std::vector<Edge> edges = process.edges;
            if (layout.edgesReversed)
                std::reverse(edges.begin(), edges.end());
            for (const Edge& e : edges)
                t += "<transition><source ref=\"" + id + std::to_string(e.source) + "\"/><target ref=\"" +
                     id + std::to_string(e.target) + "\"/>" +
                     (layout.selectLast ? "" : label("select", e.select)) + label("guard", e.guard) +
                     label("synchronisation", e.sync) + label("assignment", e.update) +
                     (layout.selectLast ? label("select", e.select) : "") + "</transition>\n";
            return t + "</template>\n";
        }
    };

    namespace generated_detail
    {
        // A variable as written in its template and in a property.
        struct IntVar
        {
            std::string name;   // "n0", "k"
            std::string global; // "n0", "@2.k"
            int max;
        };

        struct ClockVar
        {
            std::string name;
            std::string global;
        };

        struct Pools
        {
            std::vector<IntVar> ints;
            std::vector<ClockVar> clocks;
            bool differences = true;
        };

        inline std::string clockGuard(Draw& d, const std::vector<ClockVar>& clocks, bool property,
                                      bool closed, bool differences = true)
        {
            static const std::vector<std::string> ops = {"<", "<=", ">", ">=", "=="};
            static const std::vector<std::string> weak = {"<=", ">=", "=="};
            const std::vector<std::string>& choice = closed ? weak : ops;
            const ClockVar& x = d.pick(clocks);
            const std::string& name = property ? x.global : x.name;
            if (!closed && differences && clocks.size() > 1 && d.chance(12)) {
                const ClockVar* y = &d.pick(clocks);
                while (y == &x)
                    y = &d.pick(clocks);
                return name + " - " + (property ? y->global : y->name) + " " + d.pick(choice) + " " +
                       std::to_string(d.between(-2, 3));
            }
            if (!property && d.chance(30)) {
                // Bounded on both sides: the kind of guard that splits a zone
                // into a part below and a part above it.
                const int lo = d.between(0, 4);
                const int hi = d.between(lo, 5);
                return name + (closed || d.chance(60) ? " >= " : " > ") + std::to_string(lo) + " && " + name +
                       (closed || d.chance(60) ? " <= " : " < ") + std::to_string(hi);
            }
            return name + " " + d.pick(choice) + " " + std::to_string(d.between(0, 5));
        }

        inline std::string intGuard(Draw& d, const IntVar& v, bool property)
        {
            static const std::vector<std::string> ops = {"==", "!=", "<", ">="};
            return (property ? v.global : v.name) + " " + d.pick(ops) + " " +
                   std::to_string(d.between(0, v.max));
        }

        // An update that keeps v within [0, max] whatever the values, also
        // after the updates of the other edges of the same synchronisation.
        inline std::string intUpdate(Draw& d, const IntVar& v, const std::vector<IntVar>& ints)
        {
            const std::string modulo = " % " + std::to_string(v.max + 1);
            switch (d.below(5)) {
            case 0:
                return v.name + " = " + std::to_string(d.between(0, v.max));
            case 1:
                return v.name + " = (" + v.name + " + 1)" + modulo;
            case 2: {
                const IntVar& w = d.pick(ints);
                return v.name + " = " + w.name + modulo;
            }
            case 3:
                return v.name + " = " + std::to_string(v.max) + " - " + v.name;
            default: {
                const std::string max = std::to_string(v.max);
                return v.name + " = " + v.name + " < " + max + " ? " + v.name + " + 1 : " + max;
            }
            }
        }

        inline std::string atom(Draw& d, const Pools& pools, const GeneratedNetwork& net, bool closed)
        {
            const int kind = d.below(10);
            if (kind < 5) {
                const std::size_t p = std::size_t(d.below(net.processes.size()));
                return "@" + std::to_string(p) + ".L" +
                       std::to_string(d.below(net.processes[p].locations.size()));
            }
            if (kind < 8)
                return intGuard(d, d.pick(pools.ints), true);
            return clockGuard(d, pools.clocks, true, closed, pools.differences);
        }

        inline std::string formula(Draw& d, const Pools& pools, const GeneratedNetwork& net, bool closed)
        {
            auto a = [&] { return atom(d, pools, net, closed); };
            switch (d.below(6)) {
            case 0: {
                std::string left = a();
                return left + " && " + a();
            }
            case 1: {
                std::string left = a();
                return left + " || " + a();
            }
            case 2:
                return "not (" + a() + ")";
            case 3: {
                std::string left = a();
                return "(not (" + left + ") || " + a() + ")";
            }
            default:
                return a();
            }
        }
    }

    // The network of `seed`.
    inline GeneratedNetwork generateNetwork(uint64_t seed, const Shape& shape = {})
    {
        using namespace generated_detail;
        using Location = GeneratedNetwork::Location;
        Draw d(seed * 0x2545f4914f6cdd1dULL + 1);
        GeneratedNetwork net;
        net.seed = seed;
        const std::size_t processCount = std::size_t(d.between(shape.minProcesses, shape.maxProcesses));

        Pools global;
        global.differences = !shape.lowerUpperFit;
        net.clocks.push_back("x");
        if (d.chance(50) && !shape.oneClock)
            net.clocks.push_back("y");
        for (const std::string& c : net.clocks)
            global.clocks.push_back({c, c});
        for (int i = d.between(1, 2); i > 0; --i) {
            const std::string name = "n" + std::to_string(net.ints.size());
            const int max = d.between(1, 3);
            net.ints.push_back({name, max, d.chance(30) ? d.between(0, max) : 0});
            global.ints.push_back({name, name, max});
        }
        for (int c = d.between(0, 2); c > 0; --c)
            net.binary.push_back("a" + std::to_string(net.binary.size()));
        if (d.chance(55))
            net.broadcast.push_back("b0");
        if (shape.urgentChannel)
            net.urgent.push_back("u0");
        std::vector<std::string> channels = net.binary;
        channels.insert(channels.end(), net.broadcast.begin(), net.broadcast.end());
        channels.insert(channels.end(), net.urgent.begin(), net.urgent.end());
        if (channels.size() >= 2 && d.chance(shape.priorityChance)) {
            std::vector<std::string> order = channels;
            if (d.chance(40))
                order.push_back("default");
            d.shuffle(order);
            std::string line = "chan priority " + order[0];
            for (std::size_t i = 1; i < order.size(); ++i)
                line += (d.chance(70) ? " < " : ", ") + order[i];
            if (!shape.lowerUpperFit)
                net.channelPriority = line + ";\n";
        }

        net.scratch = shape.scratch;
        Pools properties = global;
        if (shape.scratch)
            properties.ints.push_back({"s", "s", 3});
        for (std::size_t p = 0; p < processCount; ++p) {
            GeneratedNetwork::Process& process = net.processes.emplace_back();
            Pools local = global;
            const std::string who = "@" + std::to_string(p);
            if (d.chance(40) && !shape.oneClock) {
                process.clocks.push_back("c");
                local.clocks.push_back({"c", who + ".c"});
                properties.clocks.push_back(local.clocks.back());
            }
            if (d.chance(30)) {
                process.ints.push_back({"k", d.between(1, 2), 0});
                local.ints.push_back({"k", who + ".k", process.ints.back().max});
                properties.ints.push_back(local.ints.back());
            }

            const std::size_t locations = std::size_t(d.between(2, 4));
            for (std::size_t l = 0; l < locations; ++l) {
                Location& location = process.locations.emplace_back();
                const int kind = d.below(10);
                if (kind < 7 && d.chance(45)) {
                    const ClockVar& x = d.pick(local.clocks);
                    location.invariant = x.name + (shape.closed || d.chance(70) ? " <= " : " < ") +
                                         std::to_string(d.between(1, 5));
                }
                location.kind = kind == 7 || kind == 8 ? Location::urgent
                                : kind == 9            ? Location::committed
                                                       : Location::normal;
                if (shape.moreCommitted && kind < 7 && d.chance(12))
                    location.kind = Location::committed;
            }
            for (std::size_t l = 0; l < locations; ++l) {
                for (int e = d.between(1, shape.maxEdges); e > 0; --e) {
                    std::vector<std::string> guards;
                    std::vector<std::string> updates;
                    std::string select;
                    if (shape.select && d.chance(30)) {
                        select = "i : int[0,1]";
                        const IntVar& v = d.pick(local.ints);
                        if (d.chance(50))
                            guards.push_back(v.name + (d.chance(50) ? " >= i" : " != i"));
                        else
                            updates.push_back(v.name + " = (" + v.name + " + i) % " +
                                              std::to_string(v.max + 1));
                    }
                    const bool clockGuarded = d.chance(50);
                    const std::size_t clockAt = guards.size();
                    if (clockGuarded)
                        guards.push_back(clockGuard(d, local.clocks, false, shape.closed, local.differences));
                    if (d.chance(35))
                        guards.push_back(intGuard(d, d.pick(local.ints), false));
                    std::string sync;
                    if (!channels.empty() && d.chance(45))
                        sync = d.pick(channels) + (d.chance(50) ? "!" : "?");
                    if (clockGuarded && ((sync == "b0?" && shape.lowerUpperFit) || sync.rfind("u0", 0) == 0))
                        guards.erase(guards.begin() + std::ptrdiff_t(clockAt));
                    else if (sync == "b0?" && clockGuarded)
                        net.clockGuardedReceivers = true;
                    for (const ClockVar& x : local.clocks)
                        if (d.chance(30))
                            updates.push_back(x.name + " = 0");
                    if (d.chance(45)) {
                        const IntVar& v = d.pick(local.ints);
                        std::string update = intUpdate(d, v, local.ints);
                        if (shape.scratch)
                            update = "s = (" + update.substr(v.name.size() + 3) + "), " + v.name + " = s";
                        updates.push_back(update);
                    }
                    std::size_t target = std::size_t(d.below(locations));
                    if (shape.fewLoops && l + 1 < locations && d.chance(75))
                        target = l + 1 + std::size_t(d.below(locations - l - 1));
                    if (shape.committedAfterGuardedReceiver && sync == "b0?" && clockGuarded &&
                        target != 0)
                        process.locations[target].kind = Location::committed;
                    process.edges.push_back({l, target,
                                             GeneratedNetwork::joined(guards, " && "), sync,
                                             GeneratedNetwork::joined(updates, ", "), select});
                }
            }
        }

        // Priority levels now and then: a process is above those of the
        // levels before its own.
        std::vector<std::size_t> order;
        for (std::size_t p = 0; p < processCount; ++p)
            order.push_back(p);
        const bool priorities = d.chance(shape.priorityChance) && !shape.lowerUpperFit;
        if (priorities)
            d.shuffle(order);
        net.levels.push_back({order[0]});
        for (std::size_t i = 1; i < order.size(); ++i) {
            if (priorities && d.chance(60))
                net.levels.emplace_back();
            net.levels.back().push_back(order[i]);
        }

        std::vector<std::string>& q = net.properties;
        auto f = [&] { return formula(d, properties, net, shape.closed); };
        for (int i = 0; i < 3; ++i)
            q.push_back("E<> " + f());
        for (int i = 0; i < 2; ++i)
            q.push_back("A[] " + f());
        for (int i = 0; i < 2; ++i)
            q.push_back("E[] " + f());
        for (int i = 0; i < 2; ++i)
            q.push_back("A<> " + f());
        for (int i = 0; i < 2; ++i) {
            std::string left = f();
            q.push_back(left + " --> " + f());
        }
        // The deadlock predicate is refused under priorities and with
        // broadcast receivers that have clock guards.
        if (!net.priorities() && !net.clockGuardedReceivers)
            q.push_back(d.chance(50) ? "E<> deadlock" : "A[] not deadlock");
        d.shuffle(q);
        return net;
    }
}
