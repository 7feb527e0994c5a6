// Small timed models written in one line per process, for the tests of the
// stages that read the clock constants of a model.
//
// Clocks: names separated by blanks; clock k of the list is zone index k + 1.
// A model may add "#tau" as its last clock, its system's hidden trace clock.
//
// A process: blank-separated tokens; its locations are L0 .. Ln, as many as
// the highest number named (at least L0):
//   @N:c,c,...            the invariant of LN
//   N>M[:c,c,...][/x|/x=y] an edge from LN to LM with the guard, resetting x
//                         or copying y into x
// Constraints: "x<=5", "x>2", "x==3", "x-y<3", "x==y" and so on: a clock or a
// difference of two clocks, an operator among < <= == >= >, an integer or a
// clock.
// Zones: members separated by '|', each a comma-separated list of
// constraints; "true" (or an empty member) is every valuation, "false" none.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace testing_support {

// An update that resets a clock or copies one clock into another; only its
// read and write sets matter to the analysis.
class ClockUpdate : public TrivialExpression
{
public:
    ClockUpdate(int32_t written, int32_t read)
    {
        writes_.insert(written);
        if (read >= 0)
            reads_.insert(read);
    }
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override { return 1; }
};

class ClockModel
{
public:
    ClockModel(const std::string& clocks, const std::vector<std::string>& processes,
               bool clockCopies = false, bool tau = false)
        : system(new System)
    {
        system->addClock("t(0)");
        std::istringstream names(clocks);
        for (std::string name; names >> name;)
            addClock(name);
        if (tau) {
            addClock("#tau");
            system->setTauClock(system->getClockCount() - 1);
        }
        system->setClockCopies(clockCopies);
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
        system->analyseProcesses();
    }
    ClockModel(const ClockModel&) = delete;
    ClockModel& operator=(const ClockModel&) = delete;

    int32_t clock(const std::string& name) const
    {
        const auto it = clocks_.find(name);
        if (it == clocks_.end())
            throw std::logic_error("no clock " + name);
        return it->second;
    }

    Location* location(int32_t process, int32_t index) const
    {
        return system->getProcess(process)->getLocation(index);
    }

    // The constraints of a conjunction, in the encoding of the zone library.
    std::vector<dbm::difference_t> constraints(const std::string& text) const
    {
        std::vector<dbm::difference_t> out;
        std::istringstream in(text);
        for (std::string item; std::getline(in, item, ',');) {
            if (item.empty() || item == "true")
                continue;
            const std::size_t op = item.find_first_of("<>=");
            std::string lhs = item.substr(0, op);
            std::size_t end = op;
            while (end < item.size() && (item[end] == '<' || item[end] == '>' || item[end] == '='))
                ++end;
            const std::string relation = item.substr(op, end - op);
            std::string rhs = item.substr(end);
            // "x==y" reads as "x-y==0".
            if (!rhs.empty() && (std::isalpha(static_cast<unsigned char>(rhs[0])) || rhs[0] == '#')) {
                lhs += "-" + rhs;
                rhs = "0";
            }
            const int32_t value = std::stoi(rhs);
            uint32_t i = 0, j = 0;
            const std::size_t minus = lhs.find('-');
            if (minus == std::string::npos) {
                i = uint32_t(clock(lhs));
            } else {
                i = uint32_t(clock(lhs.substr(0, minus)));
                j = uint32_t(clock(lhs.substr(minus + 1)));
            }
            if (relation == "<" || relation == "<=" || relation == "==")
                out.push_back({i, j, dbm::makeBound(value, relation == "<")});
            if (relation == ">" || relation == ">=" || relation == "==")
                out.push_back({j, i, dbm::makeBound(-value, relation == ">")});
        }
        return out;
    }

    // The federation the text describes, over the model's clocks.
    dbm::fed_t zone(const std::string& text) const
    {
        const uint32_t n = uint32_t(system->getClockCount());
        dbm::fed_t out(n);
        if (text == "false")
            return out;
        std::istringstream in(text);
        for (std::string member; std::getline(in, member, '|');) {
            dbm::fed_t z(n);
            z.setUnconstrained();
            const std::vector<dbm::difference_t> cs = constraints(member);
            if (!cs.empty())
                z.restrictAll(cs.data(), uint32_t(cs.size()));
            out.uniteWith(z);
        }
        return out;
    }

    // The bounds of the constraints, as the model checker gathers a
    // property's.
    ExtrapolationInfo info(const std::string& text) const
    {
        ExtrapolationInfo out;
        for (const dbm::difference_t& c : constraints(text)) {
            SimpleConstraintExpr e(c);
            e.accept(out);
        }
        return out;
    }

    // A pooled state in the given locations (one per process) with the zone.
    SymbolicState* state(const std::vector<int32_t>& locations, const std::string& zoneText)
    {
        SymbolicState* s = SymbolicState::allocate(system.get());
        for (int32_t p = 0; p < system->getProcessCount(); ++p)
            s->setLocation(p, location(p, locations.at(std::size_t(p))));
        s->getZone() = zone(zoneText);
        return s;
    }

    base::ObjectRef<System> system;

private:
    void addClock(const std::string& name)
    {
        ClockVariable* v = system->addClock(name);
        clocks_[name] = system->getClockCount() - 1;
        variables_[name] = v->getIndex();
    }

    static int32_t locationsOf(const std::vector<std::string>& tokens)
    {
        int32_t highest = 0;
        for (const std::string& t : tokens) {
            const std::size_t start = t[0] == '@' ? 1 : 0;
            highest = std::max(highest, std::stoi(t.substr(start)));
            const std::size_t arrow = t.find('>');
            if (t[0] != '@' && arrow != std::string::npos)
                highest = std::max(highest, std::stoi(t.substr(arrow + 1)));
        }
        return highest + 1;
    }

    ExpressionRef guard(const std::string& text) const
    {
        ExpressionRef out;
        for (const dbm::difference_t& c : constraints(text)) {
            ExpressionRef e(new SimpleConstraintExpr(c));
            out = out ? ExpressionRef(new AndExpr(out, e)) : e;
        }
        return out;
    }

    void addProcess(int32_t p, const std::vector<std::string>& tokens)
    {
        const int32_t count = locationsOf(tokens);
        ProcessRef process(new Process(count, "P" + std::to_string(p)));
        for (int32_t l = 0; l < count; ++l) {
            Location* loc = appendLocation(system->getLocationTable(), p, l,
                                           "L" + std::to_string(l), false, false);
            process->setLocation(l, loc);
        }
        process->setInitialLocation(process->getLocation(0));
        std::vector<EdgeRef> edges;
        for (const std::string& t : tokens) {
            if (t[0] == '@') {
                const std::size_t colon = t.find(':');
                process->getLocation(std::stoi(t.substr(1)))
                    ->setInvariant(guard(t.substr(colon + 1)), t.substr(colon + 1));
                continue;
            }
            const std::size_t arrow = t.find('>');
            const std::size_t colon = t.find(':');
            const std::size_t slash = t.find('/');
            EdgeRef e(new Edge);
            e->setSource(process->getLocation(std::stoi(t.substr(0, arrow))));
            e->setTarget(process->getLocation(std::stoi(t.substr(arrow + 1))));
            const std::string guardText = colon == std::string::npos
                ? std::string()
                : t.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
            ExpressionRef g = guard(guardText);
            e->setGuard(new Constant(1), g ? g : ExpressionRef(new Constant(1)), guardText);
            e->setSync(new Constant(0), {}, "");
            if (slash != std::string::npos) {
                const std::string update = t.substr(slash + 1);
                const std::size_t eq = update.find('=');
                const int32_t written = variables_.at(update.substr(0, eq));
                const int32_t read =
                    eq == std::string::npos ? -1 : variables_.at(update.substr(eq + 1));
                e->setAssignment(new ClockUpdate(written, read), update);
            }
            edges.push_back(e);
        }
        process->setEdges(edges);
        system->addProcess(process);
    }

    std::map<std::string, int32_t> clocks_;
    std::map<std::string, int32_t> variables_;
};

// Whether two federations hold the same valuations.
inline bool sameValuations(const dbm::fed_t& a, const dbm::fed_t& b)
{
    return a.dimension() == b.dimension() && a.includedIn(b) && b.includedIn(a);
}

} // namespace testing_support
