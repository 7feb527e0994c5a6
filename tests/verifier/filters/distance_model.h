// Small compiled models for the distance analysis, one line per process, and
// the environment its weights come from.
//
// Channels as in network.h: names separated by blanks, numbered from 1, a
// leading '*' for a broadcast channel.
//
// Variables: blank-separated names; a name starting with x or y is a clock,
// any other an integer. The reference clock is variable 0 and the names
// follow from 1 in their order.
//
// A process: "Name: token token ...". A token "S>T" is an edge from location
// S to location T, followed by any of these, each after a '/':
//   !n, ?n   sends, receives on channel n
//   g:a,b    the integer guard reads a and b (the full guard reads them too)
//   G:a      the full guard alone reads a (a clock comparison)
//   s:a      the synchronisation reads a
//   r:a      the update reads a
//   w:a      the update writes a
// "Ik:a,b" gives location k an invariant that reads a and b; "Ln" makes the
// process have at least n locations. Location 0 is initial.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/page_blocks.h"
#include "verifier/checker/common/deadlock.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/expression.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

namespace distance_support {

// Stands for compiled code with known read and write sets.
class Uses : public TrivialExpression
{
public:
    Uses(const VariableSet& reads, const VariableSet& writes)
    {
        reads_ = reads;
        writes_ = writes;
    }
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override { return 1; }
};

// The registry the deadlock predicates of the properties below take their
// stages from; they keep its address, so it lives as long as the program.
inline FilterConfiguration* predicateStages()
{
    static FilterConfiguration registry{base::processPageBlocks()};
    static const bool filled = [] {
        registry.set(stages::TRANSITION_FILTER, createTransitionFilter);
        registry.set(stages::SUCCESSOR_FILTER, createSuccessorFilter);
        registry.set(stages::COPY_FILTER, createLazyCopyFilter);
        return true;
    }();
    (void)filled;
    return &registry;
}

// A property: the variables it reads and, when asked, the checker's deadlock
// predicate over the system, which it hands to a visitor as a conjunction
// hands over an operand.
class Property : public TrivialExpression
{
public:
    enum Test { None, Deadlock, NotDeadlock };

    Property(const VariableSet& reads, Test test, const base::ObjectRef<System>& system = nullptr)
    {
        reads_ = reads;
        if (test != None) {
            ExpressionRef dead(new DeadlockExpr(predicateStages(), system));
            test_ = test == Deadlock ? dead : dead->negate();
        }
    }
    void accept(ExpressionVisitor& visitor) override
    {
        if (test_)
            test_->accept(visitor);
    }
    int32_t evaluate(PublicState*) override { return 1; }

private:
    ExpressionRef test_;
};

class Model
{
public:
    Model(const std::string& channels, const std::string& variables,
          const std::vector<std::string>& processes)
        : system(new System)
    {
        std::istringstream names(channels);
        for (std::string name; names >> name;) {
            const bool broadcast = name[0] == '*';
            system->getChannels().add(false, broadcast, broadcast ? name.substr(1) : name);
        }
        system->addClock("t(0)");
        std::istringstream vars(variables);
        for (std::string name; vars >> name;) {
            if (name[0] == 'x' || name[0] == 'y')
                system->addClock(name);
            else
                system->addStateVariable(name, 0, 10, 0);
        }
        std::vector<Plan> plans;
        uint32_t total = 0;
        for (const std::string& line : processes) {
            plans.push_back(plan(line));
            total += uint32_t(plans.back().locations);
        }
        system->setNumberOfLocations(total);
        for (std::size_t p = 0; p < plans.size(); ++p)
            build(int32_t(p), plans[p]);
        system->analyseProcesses();
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    int32_t variable(const std::string& name) const
    {
        const Variable* v = system->findVariable(name);
        if (!v)
            throw std::logic_error("no variable " + name);
        return v->getIndex();
    }

    // The variable that holds in the states where the process ("A") is in
    // the location; made on first use.
    int32_t at(const std::string& process, int32_t location)
    {
        const std::string key = process + "." + std::to_string(location);
        if (const auto it = locationVariables.find(key); it != locationVariables.end())
            return it->second;
        Process* p = system->findProcess(process);
        const int32_t n = system->addLocationVariable(p->getIndex(), p->getLocation(location))
                              ->getIndex();
        locationVariables[key] = n;
        return n;
    }

    // Names separated by blanks: "A.2" for a location, any other name for a
    // variable.
    VariableSet reads(const std::string& names)
    {
        VariableSet out;
        std::istringstream in(names);
        for (std::string name; in >> name;) {
            const std::size_t dot = name.find('.');
            out.insert(dot == std::string::npos
                           ? variable(name)
                           : at(name.substr(0, dot), std::stoi(name.substr(dot + 1))));
        }
        return out;
    }

    // "A e:4,1 l:4,1,-; B e:..." : every process's edge and location
    // distances, "-" for none.
    std::string distances() const
    {
        std::string out;
        for (const ProcessRef& p : system->getProcesses()) {
            out += (out.empty() ? "" : "; ") + p->getName() + " e:";
            std::string list;
            for (const EdgeRef& e : p->getEdges())
                list += (list.empty() ? "" : ",") + text(e->getDistance());
            out += list + " l:";
            list.clear();
            for (int32_t l = 0; l < p->getLocationCount(); ++l)
                list += (list.empty() ? "" : ",") + text(p->getLocation(l)->getDistance());
            out += list;
        }
        return out;
    }

    // "A:110 B:10": the reached flags of every process's locations.
    std::string reached() const
    {
        std::string out;
        for (const ProcessRef& p : system->getProcesses()) {
            out += (out.empty() ? "" : " ") + p->getName() + ":";
            for (int32_t l = 0; l < p->getLocationCount(); ++l)
                out += p->getLocation(l)->getDistanceMark() ? "1" : "0";
        }
        return out;
    }

    Edge* edge(const std::string& process, int32_t index) const
    {
        return system->findProcess(process)->getEdges()[std::size_t(index)].get();
    }

    base::ObjectRef<System> system;

private:
    struct EdgePlan
    {
        int32_t source = 0;
        int32_t target = 0;
        ChannelValues values;
        std::string guard, clockGuard, sync, reads, writes;
    };
    struct Plan
    {
        std::string name;
        int32_t locations = 1;
        std::vector<EdgePlan> edges;
        std::map<int32_t, std::string> invariants;
    };

    static std::string text(int32_t d)
    {
        return d == 2147483647 ? "-" : std::to_string(d);
    }

    static Plan plan(const std::string& line)
    {
        Plan plan;
        std::istringstream tokens(line);
        tokens >> plan.name;
        plan.name.pop_back(); // the colon
        const auto grow = [&plan](int32_t location) {
            plan.locations = std::max(plan.locations, location + 1);
        };
        for (std::string token; tokens >> token;) {
            if (token[0] == 'L') {
                grow(std::stoi(token.substr(1)) - 1);
            } else if (token[0] == 'I') {
                const std::size_t colon = token.find(':');
                const int32_t location = std::stoi(token.substr(1, colon - 1));
                plan.invariants[location] = token.substr(colon + 1);
                grow(location);
            } else {
                std::istringstream parts(token);
                std::string part;
                std::getline(parts, part, '/');
                EdgePlan e;
                const std::size_t arrow = part.find('>');
                e.source = std::stoi(part.substr(0, arrow));
                e.target = std::stoi(part.substr(arrow + 1));
                grow(std::max(e.source, e.target));
                while (std::getline(parts, part, '/')) {
                    const std::string rest = part.substr(2);
                    if (part[0] == '!')
                        e.values.insert(std::stoi(part.substr(1)));
                    else if (part[0] == '?')
                        e.values.insert(-std::stoi(part.substr(1)));
                    else if (part[0] == 'g')
                        e.guard = rest;
                    else if (part[0] == 'G')
                        e.clockGuard = rest;
                    else if (part[0] == 's')
                        e.sync = rest;
                    else if (part[0] == 'r')
                        e.reads = rest;
                    else if (part[0] == 'w')
                        e.writes = rest;
                    else
                        throw std::logic_error("bad edge " + token);
                }
                plan.edges.push_back(e);
            }
        }
        return plan;
    }

    VariableSet list(const std::string& names) const
    {
        VariableSet out;
        std::istringstream in(names);
        for (std::string name; std::getline(in, name, ',');)
            if (!name.empty())
                out.insert(variable(name));
        return out;
    }

    void build(int32_t p, const Plan& plan)
    {
        ProcessRef process(new Process(plan.locations, plan.name));
        for (int32_t l = 0; l < plan.locations; ++l) {
            Location* location = appendLocation(system->getLocationTable(), p, l,
                                                 "L" + std::to_string(l), false, false);
            if (const auto it = plan.invariants.find(l); it != plan.invariants.end())
                location->setInvariant(new Uses(list(it->second), {}), it->second);
            process->setLocation(l, location);
        }
        process->setInitialLocation(process->getLocation(0));
        std::vector<EdgeRef> edges;
        for (const EdgePlan& e : plan.edges) {
            EdgeRef edge(new Edge);
            edge->setSource(process->getLocation(e.source));
            edge->setTarget(process->getLocation(e.target));
            VariableSet full = list(e.guard);
            const VariableSet clocks = list(e.clockGuard);
            full.insert(clocks.begin(), clocks.end());
            edge->setGuard(new Uses(list(e.guard), {}), new Uses(full, {}), "");
            edge->setSync(new Uses(list(e.sync), {}), e.values, "");
            edge->setAssignment(new Uses(list(e.reads), list(e.writes)), "");
            edges.push_back(edge);
        }
        process->setEdges(edges);
        system->addProcess(process);
    }

    std::map<std::string, int32_t> locationVariables;
};

// The weights of the distance analysis and filter, written as the engine's
// environment gives them: "KORVEN_DIST_EDGE=2 KORVEN_DIST_CLOCKS=". Those
// not named keep their defaults.
class DistanceSettings
{
public:
    explicit DistanceSettings(const std::string& settings = "")
    {
        std::istringstream in(settings);
        for (std::string setting; in >> setting;) {
            const std::size_t eq = setting.find('=');
            const std::string name = setting.substr(0, eq);
            const std::string value = setting.substr(eq + 1);
            const int32_t number = int32_t(std::strtoll(value.c_str(), nullptr, 10));
            if (name == "KORVEN_DIST_EDGE") weights_.edge = number;
            else if (name == "KORVEN_DIST_PROC") weights_.process = number;
            else if (name == "KORVEN_DIST_PROCL") weights_.location = number;
            else if (name == "KORVEN_DIST_PROCE") weights_.edgeCount = number;
            else if (name == "KORVEN_DIST_CLOCKS") weights_.clocks = true;
            else if (name == "KORVEN_DIST_COST") weights_.cost = number;
            else if (name == "KORVEN_DIST_XCOST") weights_.crossCost = number;
            else if (name == "KORVEN_DIST_MAP") weights_.mapFile = value;
            else throw std::invalid_argument("no such setting: " + name);
        }
    }

    const DistanceWeights& weights() const { return weights_; }

private:
    DistanceWeights weights_;
};

} // namespace distance_support
