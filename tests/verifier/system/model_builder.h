// Fills a System through its registries in the order the compiler does, for
// tests of variables, locations, edges, processes and their analysis.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/expression.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/state.h"
#include "verifier/system/system.h"

namespace testing_support {

// A state without a zone: clock resets are recorded instead.
class TestState : public DiscreteState
{
public:
    explicit TestState(System* system) : DiscreteState(system) {}

    bool constrain(const dbm::difference_t*, uint32_t) override { return true; }
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return true; }
    void updateValue(uint32_t clock, int32_t value) override { resets.emplace_back(clock, value); }
    void updateClock(uint32_t, uint32_t) override {}
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { return true; }
    void setClockValue(uint32_t, double) override {}
    void getClockValue(uint32_t, double& value) override { value = 0.0; }

    std::vector<std::pair<uint32_t, int32_t>> resets;
};

// An expression with given read and write sets that evaluates to a value; it
// stands for the byte code the compiler would make.
class LabelExpression : public TrivialExpression
{
public:
    explicit LabelExpression(int32_t value, VariableSet reads = {}, VariableSet writes = {})
        : value_(value)
    {
        reads_ = std::move(reads);
        writes_ = std::move(writes);
    }

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override { return value_; }

private:
    int32_t value_;
};

// One system with one process of n locations.
class ProcessBuilder
{
public:
    explicit ProcessBuilder(int32_t locations, const std::string& name = "P")
        : system(new System), process(new Process(locations, name))
    {
        system->addClock("t(0)");
        system->setNumberOfLocations(uint32_t(locations));
        for (int32_t t = 0; t < locations; ++t) {
            Location* location = appendLocation(system->getLocationTable(), 0, t,
                                                "L" + std::to_string(t), false, false);
            process->setLocation(t, location);
            this->locations.push_back(location);
        }
        process->setInitialLocation(this->locations.front());
        system->addProcess(process);
    }
    ProcessBuilder(const ProcessBuilder&) = delete;
    ProcessBuilder& operator=(const ProcessBuilder&) = delete;

    // An edge from source to target, synchronising on the channel values,
    // with a guard that holds and no update. It joins the process at
    // finish().
    Edge& edge(int32_t source, int32_t target, const ChannelValues& channels = {})
    {
        EdgeRef e(new Edge);
        e->setSource(locations[std::size_t(source)]);
        e->setTarget(locations[std::size_t(target)]);
        e->setGuard(new LabelExpression(1), new LabelExpression(1), "");
        e->setSync(new LabelExpression(channels.empty() ? 0 : *channels.begin()), channels,
                   channels.empty() ? "tau" : "c");
        e->addModelEdgeNumber(int32_t(edges.size()));
        edges.push_back(e);
        return *e;
    }

    void finish() { process->setEdges(edges); }

    base::ObjectRef<System> system;
    ProcessRef process;
    std::vector<Location*> locations;
    std::vector<EdgeRef> edges;
};

} // namespace testing_support
