// Small networks of processes written in one line each, for the tests of the
// transition stages, and a sink that records what a stage emits.
//
// One clock, x (index 1), beside the reference clock, unless the network is
// made without it.
//
// Channels: names separated by blanks, numbered from 1; a leading '*' makes
// a broadcast channel ("c *b": c is 1, b is 2 and broadcast), a leading '+'
// an urgent one.
//
// A process: blank-separated tokens. "C" makes its current location L0
// committed, "C1" makes L1 committed, "U" and "U1" urgent, "E1" marks L1 a
// loop entry; "{1,3}" is its CSP channel set; any other token is an edge,
// from L0 to L1 unless it carries '@' (then from L1 back to L0, so never
// outgoing of the current location):
//   name[!n|?n][[v,v,...]][-^~@]
// "!n" emits on channel n (also a CSP edge's value), "?n" receives; the
// brackets replace the channel set, which otherwise holds just the value;
// '-' makes the integer guard fail, '^' makes it raise, '~' makes the
// synchronisation raise.
#pragma once

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/pipeline.h"
#include "verifier/system/successor.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/expression.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace testing_support {

// Stands for byte code that fails at run time.
class Raises : public TrivialExpression
{
public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override
    {
        throw CannotEvaluateExpression("$Division_by_zero", 12, 17);
    }
};

class Network
{
public:
    Network(const std::string& channels, const std::vector<std::string>& processes,
            bool csp = false, bool clock = true)
        : system(new System)
    {
        std::istringstream names(channels);
        for (std::string name; names >> name;) {
            const bool broadcast = name[0] == '*';
            const bool urgent = name[0] == '+';
            system->getChannels().add(urgent, broadcast, broadcast || urgent ? name.substr(1) : name);
        }
        system->addClock("t(0)");
        if (clock)
            system->addClock("x");
        if (csp)
            system->setSyncKind(ZEPH::SyncKind::csp);
        system->setNumberOfLocations(uint32_t(2 * processes.size()));
        for (std::size_t p = 0; p < processes.size(); ++p)
            addProcess(int32_t(p), processes[p]);
        system->analyseProcesses();
        for (const std::pair<const int32_t, bool>& entry : loopEntries)
            location(entry.first, 1)->markLoopEntry(entry.second);
    }
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // A pooled state with every process in L0.
    SymbolicState* state()
    {
        SymbolicState* s = SymbolicState::allocate(system.get());
        for (int32_t p = 0; p < system->getProcessCount(); ++p)
            s->setLocation(p, system->getProcess(p)->getLocation(0));
        return s;
    }

    // How often the state stands in the system's free-state pool.
    int64_t pooled(const SymbolicState* s) const
    {
        int64_t n = 0;
        for (SymbolicState* free : system->getFreeStates())
            n += free == s ? 1 : 0;
        return n;
    }

    // A pooled state with every process in L0 and the clock x between lo and
    // hi (hi < 0: no upper bound).
    SymbolicState* state(int32_t lo, int32_t hi)
    {
        SymbolicState* s = state();
        s->getZone().setUnconstrained();
        const dbm::difference_t above{0, 1, dbm::entry_t((-lo) * 2 + 1)};
        s->constrain(&above, 1);
        if (hi >= 0) {
            const dbm::difference_t below{1, 0, dbm::entry_t(hi * 2 + 1)};
            s->constrain(&below, 1);
        }
        return s;
    }

    Edge* edge(const std::string& name) const
    {
        for (const auto& [e, n] : names) {
            if (n == name)
                return const_cast<Edge*>(e);
        }
        throw std::logic_error("no edge " + name);
    }

    int32_t processes() const { return system->getProcessCount(); }

    Location* location(int32_t process, int32_t index) const
    {
        return system->getProcess(process)->getLocation(index);
    }

    // The zone's constraints as text; "empty" for no valuation.
    static std::string zone(const SymbolicState* s)
    {
        if (s->getZone().isEmpty())
            return "empty";
        std::ostringstream os;
        s->printZone(os);
        return os.str();
    }

    // The edges' names joined by blanks; "." for the empty transition.
    std::string text(Transition t) const
    {
        if (!t[0])
            return ".";
        std::string out;
        for (; *t; ++t)
            out += (out.empty() ? "" : " ") + names.at(*t);
        return out;
    }

    base::ObjectRef<System> system;
    std::map<const Edge*, std::string> names;

private:
    void addProcess(int32_t p, const std::string& plan)
    {
        std::istringstream tokens(plan);
        std::vector<std::string> list;
        bool committed = false, committed1 = false, urgent = false, urgent1 = false;
        for (std::string token; tokens >> token;) {
            if (token == "C")
                committed = true;
            else if (token == "C1")
                committed1 = true;
            else if (token == "U")
                urgent = true;
            else if (token == "U1")
                urgent1 = true;
            else if (token == "E1")
                loopEntries[p] = true;
            else
                list.push_back(token);
        }
        ProcessRef process(new Process(2, "P" + std::to_string(p)));
        Location* l0 = appendLocation(system->getLocationTable(), p, 0, "L0", committed, urgent);
        Location* l1 = appendLocation(system->getLocationTable(), p, 1, "L1", committed1, urgent1);
        process->setLocation(0, l0);
        process->setLocation(1, l1);
        process->setInitialLocation(l0);
        std::vector<EdgeRef> edges;
        for (const std::string& token : list) {
            if (token[0] == '{') {
                for (int32_t channel : numbers(token.substr(1, token.size() - 2)))
                    process->addCspChannel(channel);
                continue;
            }
            edges.push_back(edge(token, l0, l1));
        }
        process->setEdges(edges);
        system->addProcess(process);
    }

    EdgeRef edge(const std::string& token, Location* l0, Location* l1)
    {
        std::size_t i = 0;
        while (i < token.size() && std::isalnum(static_cast<unsigned char>(token[i])))
            ++i;
        const std::string name = token.substr(0, i);
        int32_t value = 0;
        if (i < token.size() && (token[i] == '!' || token[i] == '?')) {
            const int32_t sign = token[i] == '!' ? 1 : -1;
            std::size_t j = ++i;
            while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])))
                ++i;
            value = sign * std::stoi(token.substr(j, i - j));
        }
        ChannelValues values;
        if (value != 0)
            values.insert(value);
        if (i < token.size() && token[i] == '[') {
            const std::size_t close = token.find(']', i);
            values.clear();
            for (int32_t v : numbers(token.substr(i + 1, close - i - 1)))
                values.insert(v);
            i = close + 1;
        }
        const std::string flags = token.substr(i);
        const auto has = [&flags](char c) { return flags.find(c) != std::string::npos; };
        EdgeRef e(new Edge);
        const bool back = has('@');
        e->setSource(back ? l1 : l0);
        e->setTarget(back ? l0 : l1);
        ExpressionRef guard = has('^') ? ExpressionRef(new Raises)
                                       : ExpressionRef(new Constant(has('-') ? 0 : 1));
        e->setGuard(guard, new Constant(1), "");
        ExpressionRef sync = has('~') ? ExpressionRef(new Raises) : ExpressionRef(new Constant(value));
        e->setSync(sync, values, "");
        names[e.get()] = name;
        return e;
    }

    std::map<int32_t, bool> loopEntries;

    static std::vector<int32_t> numbers(const std::string& list)
    {
        std::vector<int32_t> out;
        std::istringstream in(list);
        for (std::string item; std::getline(in, item, ',');)
            out.push_back(std::stoi(item));
        return out;
    }
};

// Records each successor as text ("null" for a null successor) and the
// state it carries. Answers true unless told otherwise; can raise at one put.
class Recorder : public pipeline::Sink<Successor>
{
public:
    explicit Recorder(const Network& network) : network_(network) {}

    bool put(Successor* successor) override
    {
        if (!successor) {
            seen.push_back("null");
            states.push_back(nullptr);
            return answer;
        }
        const bool marker = successor->transition[0] == nullptr;
        seen.push_back(network_.text(successor->transition));
        states.push_back(successor->state.keep());
        conditions += successor->condition ? 1 : 0;
        if (onPut)
            onPut(successor);
        if (int64_t(seen.size()) == raiseAt)
            throw std::runtime_error("downstream");
        return marker ? markerAnswer : answer;
    }

    std::vector<std::string> seen;
    std::vector<SymbolicState*> states;
    int32_t conditions = 0;
    bool answer = true;       // to every transition
    bool markerAnswer = true; // to the end-of-state marker
    int64_t raiseAt = -1;     // the put (counted from 1) that raises
    std::function<void(Successor*)> onPut;

private:
    const Network& network_;
};

} // namespace testing_support
