// Cost of applying a guard's clock constraints to a state, with literal and
// with computed operands, and of collecting the extrapolation constants of a
// clock constraint whose bound ranges over many values.
#include "verifier/system/clock_expression.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/state.h"

#include <benchmark/benchmark.h>

#include <climits>

namespace {

// Reads every constraint handed to it, as a zone would, but keeps nothing.
class ReadingState : public PublicState
{
public:
    int32_t* getVariables() override { return nullptr; }
    const int32_t* getVariables() const override { return nullptr; }
    int32_t* getMetaVariables() override { return nullptr; }
    bool constrain(const dbm::difference_t* constraints, uint32_t n) override
    {
        for (uint32_t k = 0; k < n; ++k)
            sum += constraints[k].i + constraints[k].j + uint32_t(constraints[k].bound);
        return true;
    }
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return true; }
    void updateValue(uint32_t, int32_t) override {}
    void updateClock(uint32_t, uint32_t) override {}
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { return true; }
    Location* getLocation(int32_t) const override { return nullptr; }
    System* getSystem() const override { return nullptr; }
    void setClockValue(uint32_t, double) override {}
    void getClockValue(uint32_t, double& value) override { value = 0.0; }

    uint32_t sum = 0;
};

// A computed clock index or bound, as an array subscript's byte code gives.
class Computed : public TrivialExpression
{
public:
    explicit Computed(int32_t value) : value_(value) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override { return value_; }

private:
    int32_t value_;
};

ExpressionRef guardOf(int32_t constraints, bool computed)
{
    ExpressionRef guard;
    for (int32_t k = 1; k <= constraints; ++k) {
        ExpressionRef left = computed ? ExpressionRef(new Computed(k)) : new Constant(k);
        guard = makeConjunction(guard, new ClockExpr(ClockConstraint(
                                           left, new Constant(0), new Constant(k + 5), false,
                                           {k}, {}, k + 5, k + 5, {})));
    }
    return guard;
}

void evaluateGuard(benchmark::State& state, bool computed)
{
    ExpressionRef guard = guardOf(int32_t(state.range(0)), computed);
    ReadingState s;
    for (auto _ : state)
        benchmark::DoNotOptimize(guard->evaluate(&s));
    benchmark::DoNotOptimize(s.sum);
}

void BM_ClockExprConstant(benchmark::State& state) { evaluateGuard(state, false); }
void BM_ClockExprDynamic(benchmark::State& state) { evaluateGuard(state, true); }
// 40 constraints exceed the stack buffer of a dynamic evaluation.
BENCHMARK(BM_ClockExprConstant)->Arg(1)->Arg(2)->Arg(8)->Arg(40);
BENCHMARK(BM_ClockExprDynamic)->Arg(1)->Arg(2)->Arg(8)->Arg(40);

// x - y <= bound over `values` consecutive values around 0, so both the
// constraints and their complements are enumerated.
void BM_ExtrapolationInfoRange(benchmark::State& state)
{
    const int32_t values = int32_t(state.range(0));
    const int32_t lo = -(values / 2);
    ExpressionRef constraint = new ClockExpr(ClockConstraint(
        new Constant(1), new Constant(2), new Computed(0), false, {1}, {2}, lo, lo + values - 1, {}));
    for (auto _ : state) {
        ExtrapolationInfo info;
        constraint->accept(info);
        benchmark::DoNotOptimize(info.getDifferenceConstraints().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * values);
}
BENCHMARK(BM_ExtrapolationInfoRange)->Arg(10)->Arg(1000)->Arg(65535)->Unit(benchmark::kMicrosecond);

// The widest constraint accepted: as many clock pairs over a plain int's
// range as the enumeration limit allows.
void BM_ExtrapolationInfoAtLimit(benchmark::State& state)
{
    const int64_t pairs = ExtrapolationInfo::enumerationLimit / 65535;
    ClockSet left{1};
    ClockSet right;
    for (int32_t k = 0; k < pairs; ++k)
        right.insert(k + 2);
    ExpressionRef constraint = new ClockExpr(ClockConstraint(
        new Constant(1), new Constant(2), new Computed(0), false, left, right, -32767, 32767, {}));
    for (auto _ : state) {
        ExtrapolationInfo info;
        constraint->accept(info);
        benchmark::DoNotOptimize(info.getDifferenceConstraints().size());
    }
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_ExtrapolationInfoAtLimit)->Unit(benchmark::kMillisecond);

} // namespace
