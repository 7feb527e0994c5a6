// A state that records what expressions hand to it, for tests that check
// which constraints reach a state and how often.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "dbm/constraints.h"
#include "verifier/system/expression.h"
#include "verifier/system/state.h"

namespace testing_support {

// {i, j, encoded bound}, comparable and printable.
using Triple = std::tuple<uint32_t, uint32_t, int32_t>;
using Triples = std::vector<Triple>;

inline Triple triple(const dbm::difference_t& c) { return {c.i, c.j, c.bound}; }

class RecordingState : public PublicState
{
public:
    explicit RecordingState(int32_t variables = 4) : values(std::size_t(variables), 0) {}

    int32_t* getVariables() override { return values.data(); }
    const int32_t* getVariables() const override { return values.data(); }
    int32_t* getMetaVariables() override { return metas; }
    bool constrain(const dbm::difference_t* constraints, uint32_t n) override
    {
        Triples call;
        for (uint32_t k = 0; k < n; ++k)
            call.push_back(triple(constraints[k]));
        calls.push_back(call);
        lastArray = constraints;
        return answer;
    }
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return answer; }
    void updateValue(uint32_t, int32_t) override {}
    void updateClock(uint32_t, uint32_t) override {}
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { return true; }
    Location* getLocation(int32_t) const override { return nullptr; }
    System* getSystem() const override { return nullptr; }
    void setClockValue(uint32_t, double) override {}
    void getClockValue(uint32_t, double& value) override { value = 0.0; }

    std::vector<int32_t> values;
    int32_t metas[1] = {0};
    // The triples of every constrain call, in order.
    std::vector<Triples> calls;
    const dbm::difference_t* lastArray = nullptr;
    // What constrain answers: whether the state stays non-empty.
    bool answer = true;
};


// A trivial expression that answers a fixed value, counts its evaluations and
// carries given read and write sets.
class CountingExpression : public TrivialExpression
{
public:
    explicit CountingExpression(int32_t value, VariableSet reads = {}, VariableSet writes = {})
        : value_(value)
    {
        reads_ = std::move(reads);
        writes_ = std::move(writes);
    }

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override
    {
        ++evaluations;
        return value_;
    }

    int evaluations = 0;

private:
    int32_t value_;
};

} // namespace testing_support
