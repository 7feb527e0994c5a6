#pragma once

// Random networks of timed automata, for tests that hold the engine against
// itself: one seed always gives the same network, on every platform (the
// draws are made here, not by the standard library's distributions).
//
// A network has 3 to 5 processes, each of a template of its own, over
// global and local clocks, bounded integers, binary and broadcast channels,
// with normal, urgent and committed locations, invariants, clock and integer
// guards, resets and integer updates, and, now and then, process and channel
// priorities. Integer updates never leave their variable's range, so no
// query ends in an evaluation error. Each network comes with a mixed list of
// E<>, A[], E[], A<> and --> properties over its locations, integers and
// clocks.
//
// Process names are not fixed: the model and its properties are written for
// a list of names, so the same network can be checked under others.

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

    struct GeneratedNetwork
    {
        uint64_t seed = 0;
        std::size_t processCount = 0;
        // Texts in which "@k" (k a digit) stands for the name of process k.
        std::string declarations;
        std::vector<std::string> templates;   // <template> elements, T0, T1, ...
        std::string system;                   // the system section
        std::vector<std::string> properties;

        // The document for newXMLSystem2/3, process k named names[k].
        std::string document(const std::vector<std::string>& names) const
        {
            std::string xml = "<nta>\n<declaration>" + escaped(named(declarations, names)) +
                              "</declaration>\n";
            for (const std::string& t : templates)
                xml += t;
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

        static std::string escaped(std::string_view text)
        {
            std::string out;
            for (char c : text) {
                switch (c) {
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '&': out += "&amp;"; break;
                default: out += c;
                }
            }
            return out;
        }
    };

    namespace generated_detail
    {
        struct IntVar
        {
            std::string name;   // as written in the template ("n0", "k")
            std::string global; // as written in a property ("n0", "@2.k")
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
            std::vector<std::string> binary;
            std::vector<std::string> broadcast;
        };

        inline std::string clockGuard(Draw& d, const std::vector<ClockVar>& clocks, bool property)
        {
            static const std::vector<std::string> ops = {"<", "<=", ">", ">=", "=="};
            const ClockVar& x = d.pick(clocks);
            const std::string& name = property ? x.global : x.name;
            if (clocks.size() > 1 && d.chance(12)) {
                const ClockVar* y = &d.pick(clocks);
                while (y == &x)
                    y = &d.pick(clocks);
                return name + " - " + (property ? y->global : y->name) + " " + d.pick(ops) + " " +
                       std::to_string(d.between(-2, 3));
            }
            return name + " " + d.pick(ops) + " " + std::to_string(d.between(0, 5));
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

        inline std::string atom(Draw& d, const Pools& pools,
                                const std::vector<std::size_t>& locationCounts)
        {
            const int kind = d.below(10);
            if (kind < 5) {
                const std::size_t p = std::size_t(d.below(locationCounts.size()));
                return "@" + std::to_string(p) + ".L" +
                       std::to_string(d.below(locationCounts[p]));
            }
            if (kind < 8)
                return intGuard(d, d.pick(pools.ints), true);
            return clockGuard(d, pools.clocks, true);
        }

        inline std::string formula(Draw& d, const Pools& pools,
                                   const std::vector<std::size_t>& locationCounts)
        {
            switch (d.below(6)) {
            case 0:
                return atom(d, pools, locationCounts) + " && " + atom(d, pools, locationCounts);
            case 1:
                return atom(d, pools, locationCounts) + " || " + atom(d, pools, locationCounts);
            case 2:
                return "not (" + atom(d, pools, locationCounts) + ")";
            case 3:
                return "(not (" + atom(d, pools, locationCounts) + ") || " + atom(d, pools, locationCounts) + ")";
            default:
                return atom(d, pools, locationCounts);
            }
        }

        inline std::string joined(const std::vector<std::string>& parts, const char* separator)
        {
            std::string out;
            for (const std::string& p : parts)
                out += (out.empty() ? "" : separator) + p;
            return out;
        }
    }

    // The network of `seed` with processCount in [minProcesses, maxProcesses].
    inline GeneratedNetwork generateNetwork(uint64_t seed, int minProcesses = 3, int maxProcesses = 5)
    {
        using namespace generated_detail;
        Draw d(seed * 0x2545f4914f6cdd1dULL + 1);
        GeneratedNetwork net;
        net.seed = seed;
        net.processCount = std::size_t(d.between(minProcesses, maxProcesses));

        Pools global;
        const int clocks = d.between(1, 2);
        for (int c = 0; c < clocks; ++c)
            global.clocks.push_back({c == 0 ? "x" : "y", c == 0 ? "x" : "y"});
        const int ints = d.between(1, 2);
        for (int i = 0; i < ints; ++i) {
            const std::string name = "n" + std::to_string(i);
            global.ints.push_back({name, name, d.between(1, 3)});
        }
        for (int c = d.between(0, 2); c > 0; --c)
            global.binary.push_back("a" + std::to_string(global.binary.size()));
        if (d.chance(55))
            global.broadcast.push_back("b0");

        std::string& decl = net.declarations;
        decl = "clock " + (clocks == 2 ? std::string("x, y") : std::string("x")) + ";\n";
        for (const IntVar& v : global.ints) {
            const int initial = d.chance(30) ? d.between(0, v.max) : 0;
            decl += "int[0," + std::to_string(v.max) + "] " + v.name +
                    (initial ? " = " + std::to_string(initial) : "") + ";\n";
        }
        if (!global.binary.empty())
            decl += "chan " + joined(global.binary, ", ") + ";\n";
        if (!global.broadcast.empty())
            decl += "broadcast chan " + joined(global.broadcast, ", ") + ";\n";
        std::vector<std::string> channels = global.binary;
        channels.insert(channels.end(), global.broadcast.begin(), global.broadcast.end());
        // The deadlock predicate is refused under priorities and with
        // broadcast receivers that have clock guards.
        bool deadlockRefused = false;
        if (channels.size() >= 2 && d.chance(35)) {
            deadlockRefused = true;
            std::vector<std::string> order = channels;
            if (d.chance(40))
                order.push_back("default");
            d.shuffle(order);
            std::string line = "chan priority " + order[0];
            for (std::size_t i = 1; i < order.size(); ++i)
                line += (d.chance(70) ? " < " : ", ") + order[i];
            decl += line + ";\n";
        }

        Pools properties = global;
        std::vector<std::size_t> locationCounts;
        for (std::size_t p = 0; p < net.processCount; ++p) {
            Pools local = global;
            std::string localDecl;
            const std::string who = "@" + std::to_string(p);
            if (d.chance(40)) {
                local.clocks.push_back({"c", who + ".c"});
                properties.clocks.push_back(local.clocks.back());
                localDecl += "clock c;\n";
            }
            if (d.chance(30)) {
                local.ints.push_back({"k", who + ".k", d.between(1, 2)});
                properties.ints.push_back(local.ints.back());
                localDecl += "int[0," + std::to_string(local.ints.back().max) + "] k;\n";
            }

            const std::size_t locations = std::size_t(d.between(2, 4));
            locationCounts.push_back(locations);
            std::string t = "<template>\n<name>T" + std::to_string(p) + "</name>\n";
            if (!localDecl.empty())
                t += "<declaration>" + GeneratedNetwork::escaped(localDecl) + "</declaration>\n";
            for (std::size_t l = 0; l < locations; ++l) {
                const std::string id = "p" + std::to_string(p) + "l" + std::to_string(l);
                t += "<location id=\"" + id + "\"><name>L" + std::to_string(l) + "</name>";
                const int kind = d.below(10);
                if (kind < 7 && d.chance(45)) {
                    const ClockVar& x = d.pick(local.clocks);
                    t += "<label kind=\"invariant\">" + x.name + (d.chance(70) ? " &lt;= " : " &lt; ") +
                         std::to_string(d.between(1, 5)) + "</label>";
                }
                if (kind == 7 || kind == 8)
                    t += "<urgent/>";
                else if (kind == 9)
                    t += "<committed/>";
                t += "</location>\n";
            }
            t += "<init ref=\"p" + std::to_string(p) + "l0\"/>\n";
            for (std::size_t l = 0; l < locations; ++l) {
                for (int e = d.between(1, 2); e > 0; --e) {
                    std::vector<std::string> guards;
                    std::vector<std::string> updates;
                    const bool clockGuarded = d.chance(50);
                    if (clockGuarded)
                        guards.push_back(clockGuard(d, local.clocks, false));
                    if (d.chance(35))
                        guards.push_back(intGuard(d, d.pick(local.ints), false));
                    std::string sync;
                    if (!channels.empty() && d.chance(45))
                        sync = d.pick(channels) + (d.chance(50) ? "!" : "?");
                    if (sync == "b0?" && clockGuarded)
                        deadlockRefused = true;
                    for (const ClockVar& x : local.clocks)
                        if (d.chance(30))
                            updates.push_back(x.name + " = 0");
                    if (d.chance(45))
                        updates.push_back(intUpdate(d, d.pick(local.ints), local.ints));
                    t += "<transition><source ref=\"p" + std::to_string(p) + "l" + std::to_string(l) +
                         "\"/><target ref=\"p" + std::to_string(p) + "l" +
                         std::to_string(d.below(locations)) + "\"/>";
                    if (!guards.empty())
                        t += "<label kind=\"guard\">" + GeneratedNetwork::escaped(joined(guards, " && ")) + "</label>";
                    if (!sync.empty())
                        t += "<label kind=\"synchronisation\">" + sync + "</label>";
                    if (!updates.empty())
                        t += "<label kind=\"assignment\">" + GeneratedNetwork::escaped(joined(updates, ", ")) + "</label>";
                    t += "</transition>\n";
                }
            }
            t += "</template>\n";
            net.templates.push_back(t);
        }

        // The processes, then the system line, with a priority order now and
        // then: '<' between two processes puts the right one above the left.
        for (std::size_t p = 0; p < net.processCount; ++p)
            net.system += "@" + std::to_string(p) + " = T" + std::to_string(p) + "();\n";
        std::vector<std::string> order;
        for (std::size_t p = 0; p < net.processCount; ++p)
            order.push_back("@" + std::to_string(p));
        const bool priorities = d.chance(35);
        if (priorities)
            d.shuffle(order);
        bool ordered = false;
        net.system += "system " + order[0];
        for (std::size_t i = 1; i < order.size(); ++i) {
            const bool above = priorities && d.chance(60);
            net.system += (above ? " < " : ", ") + order[i];
            ordered = ordered || above;
        }
        net.system += ";\n";

        std::vector<std::string>& q = net.properties;
        for (int i = 0; i < 3; ++i)
            q.push_back("E<> " + formula(d, properties, locationCounts));
        for (int i = 0; i < 2; ++i)
            q.push_back("A[] " + formula(d, properties, locationCounts));
        for (int i = 0; i < 2; ++i)
            q.push_back("E[] " + formula(d, properties, locationCounts));
        for (int i = 0; i < 2; ++i)
            q.push_back("A<> " + formula(d, properties, locationCounts));
        for (int i = 0; i < 2; ++i)
            q.push_back(formula(d, properties, locationCounts) + " --> " +
                        formula(d, properties, locationCounts));
        if (!deadlockRefused && !ordered)
            q.push_back(d.chance(50) ? "E<> deadlock" : "A[] not deadlock");
        d.shuffle(q);
        return net;
    }
}
