// Cost of running byte code: per instruction over straight-line guard code,
// per evaluation of a compiled guard, per round of a loop, and per function
// call (which checks the stack depth). Every run is also checked to
// allocate nothing. Build with -DKORVEN_SWITCH_INTERPRETER=ON to measure
// the portable dispatch.
#include "verifier/compiler/program.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/system/state.h"
#include "verifier/system/system.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

class CellState : public PublicState
{
public:
    explicit CellState(int32_t cells) : values(std::size_t(cells), 0) {}

    int32_t* getVariables() override { return values.data(); }
    const int32_t* getVariables() const override { return values.data(); }
    int32_t* getMetaVariables() override { return values.data(); }
    bool constrain(const dbm::difference_t*, uint32_t) override { return true; }
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return true; }
    void updateValue(uint32_t, int32_t) override {}
    void updateClock(uint32_t, uint32_t) override {}
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { return true; }
    Location* getLocation(int32_t) const override { return nullptr; }
    System* getSystem() const override { return nullptr; }
    void setClockValue(uint32_t, double) override {}
    void getClockValue(uint32_t, double& value) override { value = 0.0; }

    std::vector<int32_t> values;
};

const char* dispatch()
{
#ifdef KORVEN_SWITCH_INTERPRETER
    return "switch";
#else
    return "threaded";
#endif
}

constexpr TextRange here{0, 2147483647};

// Variables: a, b, c, then an array of four.
struct Model
{
    Model() : system(new System), state(8)
    {
        a = system->addStateVariable("a", 0, 100, 0)->getIndex();
        b = system->addStateVariable("b", 0, 3, 0)->getIndex();
        c = system->addStateVariable("c", 0, 100, 0)->getIndex();
        array = system->addStateVariable("v[0]", 0, 100, 0)->getIndex();
        for (int k = 1; k < 4; ++k)
            system->addStateVariable("v", 0, 100, 0);
        program = new Program(system, seeds);
        state.values = {10, 2, 20, 1, 2, 30, 4, 0};
    }

    // a <= 50, v[b] <= 40 and c <= 60, stack-neutral, ended by a jmpz to the
    // next instruction: 11 instructions.
    void emitGuardBlock()
    {
        program->beginBlock();
        program->emit(here, Opcode::lid, a);
        program->emit(here, Opcode::push, 50);
        program->emit(here, Opcode::le);
        program->emit(here, Opcode::push, array);
        program->emit(here, Opcode::lid, b);
        program->emit(here, Opcode::array, 4, 1);
        program->emit(here, Opcode::load);
        program->emit(here, Opcode::push, 40);
        program->emit(here, Opcode::le);
        program->emit(here, Opcode::and_);
        program->beginBlock();
        const int32_t jump = program->getCodeSize();
        program->emit(here, Opcode::jmpz, 0);
        program->patch(jump + 1, program->beginBlock());
    }

    // The same condition as a guard with a short circuit, as the compiler
    // writes a && b: 16 instructions when it holds.
    int32_t emitGuard()
    {
        const int32_t entry = program->beginBlock();
        program->emit(here, Opcode::lid, a);
        program->emit(here, Opcode::push, 50);
        program->emit(here, Opcode::le);
        program->beginBlock();
        const int32_t test = program->getCodeSize();
        program->emit(here, Opcode::jmpz, 0);
        program->beginBlock();
        program->emit(here, Opcode::push, array);
        program->emit(here, Opcode::lid, b);
        program->emit(here, Opcode::array, 4, 1);
        program->emit(here, Opcode::load);
        program->emit(here, Opcode::push, 40);
        program->emit(here, Opcode::le);
        program->emit(here, Opcode::lid, c);
        program->emit(here, Opcode::push, 60);
        program->emit(here, Opcode::le);
        program->emit(here, Opcode::and_);
        program->beginBlock();
        const int32_t skip = program->getCodeSize();
        program->emit(here, Opcode::jmp, 0);
        program->patch(test + 1, program->beginBlock());
        program->emit(here, Opcode::push, 0);
        program->patch(skip + 1, program->beginBlock());
        program->emit(here, Opcode::halt);
        return entry;
    }

    base::SeedSequence seeds;
    SystemRef system;
    ProgramRef program;
    CellState state;
    int32_t a, b, c, array;
};

// The allocations made by the runs alone; the benchmark loop itself may
// allocate between them.
long runAllocations = 0;

template <typename Run>
auto counted(Run run)
{
    const uint64_t before = allocations;
    auto result = run();
    runAllocations += allocations - before;
    return result;
}

void checkNoAllocation(benchmark::State& state)
{
    state.counters["allocations/run"] = double(runAllocations) / double(state.iterations());
    if (runAllocations != 0)
        state.SkipWithError("a run allocated");
    runAllocations = 0;
}

// Straight-line code of 100 guard blocks: the cost of one instruction.
void BM_Instruction(benchmark::State& state)
{
    Model model;
    const int32_t entry = model.program->beginBlock();
    for (int k = 0; k < 100; ++k)
        model.emitGuardBlock();
    model.program->emit(here, Opcode::halt);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            counted([&] { return model.program->execute(&model.state, entry); }));
    checkNoAllocation(state);
    state.SetItemsProcessed(state.iterations() * (100 * 11 + 1));
    state.SetLabel(dispatch());
}
BENCHMARK(BM_Instruction);

// One compiled guard through ProgramExpression::evaluate.
void BM_GuardEvaluate(benchmark::State& state)
{
    Model model;
    const int32_t entry = model.emitGuard();
    const ExpressionRef guard = ProgramExpression::create(model.program, entry, {}, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(counted([&] { return guard->evaluate(&model.state); }));
    checkNoAllocation(state);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(dispatch());
}
BENCHMARK(BM_GuardEvaluate);

// 100 calls of a function that returns at once (push, call, return per
// call): the depth check weighs most here.
void BM_Call(benchmark::State& state)
{
    Model model;
    const int32_t function = model.program->beginBlock();
    model.program->emit(here, Opcode::return_);
    const int32_t f = model.system->addConstant(function)->getIndex();
    const int32_t entry = model.program->beginBlock();
    for (int k = 0; k < 100; ++k) {
        model.program->beginBlock();
        model.program->emit(here, Opcode::push, f);
        model.program->emit(here, Opcode::call);
    }
    model.program->emit(here, Opcode::halt);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            counted([&] { return model.program->execute(&model.state, entry); }));
    checkNoAllocation(state);
    state.SetItemsProcessed(state.iterations() * 100);
    state.SetLabel(dispatch());
}
BENCHMARK(BM_Call);

// A loop of 100 rounds as the compiler writes a while loop: the cost of a
// round, whose jump back is where a run may be stopped.
void BM_Loop(benchmark::State& state)
{
    Model model;
    const int32_t entry = model.program->beginBlock();
    model.program->emit(here, Opcode::push, model.c);
    model.program->emit(here, Opcode::push, 0);
    model.program->emit(here, Opcode::store);
    model.program->emit(here, Opcode::pop);
    const int32_t head = model.program->beginBlock();
    model.program->emit(here, Opcode::lid, model.c);
    model.program->emit(here, Opcode::push, 100);
    model.program->emit(here, Opcode::lt);
    const int32_t exit = model.program->beginBlock();
    model.program->emit(here, Opcode::jmpz, 0);
    model.program->beginBlock();
    model.program->emit(here, Opcode::push, model.c);
    model.program->emit(here, Opcode::push, 1);
    model.program->emit(here, Opcode::increment);
    model.program->emit(here, Opcode::pop);
    model.program->emit(here, Opcode::jmp, head);
    model.program->patch(exit + 1, model.program->beginBlock());
    model.program->emit(here, Opcode::halt);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            counted([&] { return model.program->execute(&model.state, entry); }));
    checkNoAllocation(state);
    state.SetItemsProcessed(state.iterations() * 100);
    state.SetLabel(dispatch());
}
BENCHMARK(BM_Loop);

// A guard that calls a function of one guard block per evaluation.
void BM_GuardWithCall(benchmark::State& state)
{
    Model model;
    const int32_t function = model.program->beginBlock();
    model.emitGuardBlock();
    model.program->emit(here, Opcode::return_);
    const int32_t f = model.system->addConstant(function)->getIndex();
    const int32_t entry = model.program->beginBlock();
    model.program->emit(here, Opcode::push, f);
    model.program->emit(here, Opcode::call);
    model.program->beginBlock();
    model.program->emit(here, Opcode::lid, model.a);
    model.program->emit(here, Opcode::halt);
    const ExpressionRef guard = ProgramExpression::create(model.program, entry, {}, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(counted([&] { return guard->evaluate(&model.state); }));
    checkNoAllocation(state);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(dispatch());
}
BENCHMARK(BM_GuardWithCall);

} // namespace
