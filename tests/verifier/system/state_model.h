// A small compiled model for tests of states and of the system's semantics
// on them: processes with named locations, clocks, integer and meta
// variables, and hand-built expressions standing for the compiler's guards,
// invariants and updates.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "verifier/system/channel.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/expression.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

namespace testing_support {

// "x0", "x1", ...: n clock names for a generated model.
inline std::vector<std::string> clockNames(int64_t n)
{
    std::vector<std::string> names;
    for (int64_t c = 0; c < n; ++c)
        names.push_back("x" + std::to_string(c));
    return names;
}

// left - right <= bound (< when strict), every operand a literal, so the
// expression takes the cached path the compiler's literal guards take.
inline ExpressionRef clockBound(int32_t left, int32_t right, int32_t bound, bool strict = false)
{
    const auto clocks = [](int32_t c) { return c == 0 ? ClockSet{} : ClockSet{c}; };
    return new ClockExpr(ClockConstraint(new Constant(left), new Constant(right),
                                         new Constant(bound), strict, clocks(left),
                                         clocks(right), bound, bound, {}));
}

// variable := value; answers the value.
class Assign : public TrivialExpression
{
public:
    Assign(Variable* variable, const ExpressionRef& value) : variable_(variable), value_(value) {}

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override
    {
        const int32_t v = value_->evaluate(state);
        variable_->setValue(state, v);
        return v;
    }

private:
    Variable* variable_;
    ExpressionRef value_;
};

// Clock i takes the value of clock j.
class CopyClock : public TrivialExpression
{
public:
    // Clock i takes clock j's value plus the offset.
    CopyClock(int32_t i, int32_t j, int32_t offset = 0) : i_(i), j_(j), offset_(offset) {}

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override
    {
        if (offset_ == 0)
            state->updateClock(uint32_t(i_), uint32_t(j_));
        else
            state->updateClockOffset(uint32_t(i_), uint32_t(j_), offset_);
        return 0;
    }

private:
    int32_t i_;
    int32_t j_;
    int32_t offset_;
};

// Leaves a floating-point value in the state, as a rate's byte code does.
inline ExpressionRef rate(double value) { return new DoubleConstant(value); }

// Processes P0, P1, ... with locations L0, L1, ... each, all starting in L0;
// the reference clock "t(0)" and then the given clocks.
class StateModel
{
public:
    explicit StateModel(const std::vector<int32_t>& locationsPerProcess,
                        const std::vector<std::string>& clocks = {})
        : system(new System)
    {
        system->addClock("t(0)");
        for (const std::string& name : clocks)
            system->addClock(name);
        int32_t total = 0;
        for (int32_t n : locationsPerProcess)
            total += n;
        system->setNumberOfLocations(uint32_t(total));
        for (std::size_t p = 0; p < locationsPerProcess.size(); ++p) {
            ProcessRef process(new Process(locationsPerProcess[p], "P" + std::to_string(p)));
            std::vector<Location*> list;
            for (int32_t t = 0; t < locationsPerProcess[p]; ++t) {
                Location* location = appendLocation(system->getLocationTable(), int32_t(p), t,
                                                    "L" + std::to_string(t), false, false);
                process->setLocation(t, location);
                list.push_back(location);
            }
            process->setInitialLocation(list.front());
            processes.push_back(process);
            locations.push_back(list);
        }
    }
    StateModel(const StateModel&) = delete;
    StateModel& operator=(const StateModel&) = delete;

    // Adds the processes to the system; call after the locations and edges
    // have their labels, before the first state.
    void finish()
    {
        for (std::size_t p = 0; p < processes.size(); ++p) {
            processes[p]->setEdges(edges.size() > p ? edges[p] : std::vector<EdgeRef>{});
            system->addProcess(processes[p]);
        }
    }

    Location* at(int32_t process, int32_t location) const
    {
        return locations[std::size_t(process)][std::size_t(location)];
    }

    // An edge of the process between two of its locations, with a clock
    // guard (none: always) and an update (none: nothing).
    Edge* edge(int32_t process, int32_t source, int32_t target, const ExpressionRef& guard = {},
               const ExpressionRef& update = {})
    {
        EdgeRef e(new Edge);
        e->setSource(at(process, source));
        e->setTarget(at(process, target));
        e->setProcess(processes[std::size_t(process)].get());
        ExpressionRef clockGuard = guard ? guard : ExpressionRef(new Constant(1));
        e->setGuard(new Constant(1), clockGuard, "");
        e->setSync(new Constant(0), {}, "");
        if (update)
            e->setAssignment(update, "");
        if (edges.size() <= std::size_t(process))
            edges.resize(std::size_t(process) + 1);
        edges[std::size_t(process)].push_back(e);
        return e.get();
    }

    base::ObjectRef<System> system;
    std::vector<ProcessRef> processes;
    std::vector<std::vector<Location*>> locations;
    std::vector<std::vector<EdgeRef>> edges;
};

} // namespace testing_support
