// Cost of the symmetry stage per put: one scalarset of n elements (3, 6,
// 12), each a process with locations A and B, its own clock and an int[0,3]
// v, with a global "owner" of the scalarset's type; or two scalarsets, the
// second of n elements indexing an int[0,3] array "load", with a global
// "pick" and a "mine" in every process of its type.
// The states are drawn at random (seeded): locations, values, and a zone that
// is the delay of an integer point whose clocks take values 0 to 4, so that
// clocks coincide, lie before one another or (with two members, "members"
// 2) differ between members. A put starts from a copy of a drawn state
// whose zone shares the drawn one; "Restore" measures that copy alone, to be
// subtracted. Counter "allocs": heap allocations per put, the new states of
// a second member included (they come from the system's pool).
#include "base/pipeline.h"
#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/filters/scalarset/scalarset_info.h"
#include "verifier/system/successor.h"
#include "verifier/filters/symmetry_filter.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

class ConstantBounds : public CompilerServices
{
public:
    int32_t evaluateConstant(const ZEPH::expr_t& expression) override
    {
        return expression.getValue();
    }
    Variable* getVariable(int32_t) override { return nullptr; }
    ZEPH::expr_t substituteSymbol(const ZEPH::expr_t& expression, const ZEPH::sym_t&,
                                  int32_t) override
    {
        return expression;
    }
};

ZEPH::type_t scalarType(const std::string& name, int32_t size)
{
    using namespace ZEPH;
    const type_t range =
        type_t::createRange(type_t::createPrimitive(SCALAR), expr_t::createConstant(0),
                            expr_t::createConstant(size - 1), position_t());
    return type_t::createLabel(range, name, position_t());
}

// Gives back every state but the one the benchmark reuses.
struct RecyclingSink : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        if (successor->state.get() == kept)
            successor->state.keep();
        return true;
    }
    SymbolicState* kept = nullptr;
};

struct Model
{
    Model(int32_t n, bool two, int32_t members) : system(new System), info(bounds)
    {
        const ZEPH::type_t intType = ZEPH::type_t::createPrimitive(ZEPH::INT);
        const ZEPH::type_t a = scalarType("a_t", n);
        const ZEPH::type_t b = scalarType("b_t", n);
        system->addClock("t(0)");
        Variable* owner = system->addStateVariable("owner", 0, n - 1, 0);
        variables.push_back({owner, n});
        info.addVariable(a, owner);
        if (two) {
            info.enterArray(b);
            for (int32_t k = 0; k < n; ++k) {
                info.pushIndex(k);
                Variable* load = system->addStateVariable("load", 0, 3, 0);
                variables.push_back({load, 4});
                info.addVariable(intType, load);
                info.popIndex();
            }
            info.leaveArray();
            Variable* pick = system->addStateVariable("pick", 0, n - 1, 0);
            variables.push_back({pick, n});
            info.addVariable(b, pick);
        }
        system->setNumberOfLocations(uint32_t(2 * n));
        info.enterArray(a);
        for (int32_t p = 0; p < n; ++p) {
            info.pushIndex(p);
            const std::string name = "P(" + std::to_string(p) + ")";
            system->addClock(name + ".c");
            info.addClock(system->getClockCount() - 1);
            Variable* v = system->addStateVariable(name + ".v", 0, 3, 0);
            variables.push_back({v, 4});
            info.addVariable(intType, v);
            if (two) {
                Variable* mine = system->addStateVariable(name + ".mine", 0, n - 1, 0);
                variables.push_back({mine, n});
                info.addVariable(b, mine);
            }
            ProcessRef process(new Process(2, name));
            for (int32_t l = 0; l < 2; ++l)
                process->setLocation(l, appendLocation(system->getLocationTable(), p, l,
                                                       l == 0 ? "A" : "B", false, false));
            process->setInitialLocation(process->getLocation(0));
            system->addProcess(process);
            info.addProcess(p);
            info.popIndex();
        }
        info.leaveArray();
        system->analyseProcesses();

        std::mt19937 random(41);
        const auto draw = [&random](int32_t range) {
            return int32_t(std::uniform_int_distribution<int32_t>(0, range - 1)(random));
        };
        const uint32_t dim = uint32_t(system->getClockCount());
        for (int32_t k = 0; k < drawn; ++k) {
            SymbolicState* s = SymbolicState::allocate(system.get());
            for (int32_t p = 0; p < n; ++p)
                s->setLocation(p, system->getProcess(p)->getLocation(draw(2)));
            for (const auto& [variable, range] : variables)
                variable->setValue(s, draw(range));
            dbm::fed_t zone(dim);
            for (int32_t m = 0; m < members; ++m) {
                std::vector<int32_t> value(dim, 0);
                for (uint32_t c = 1; c < dim; ++c)
                    value[c] = draw(5);
                // The delay of the point: differences fixed, no upper bound.
                std::vector<dbm::difference_t> point;
                for (uint32_t i = 1; i < dim; ++i) {
                    point.push_back({0, i, dbm::boundLE(-value[i])});
                    for (uint32_t j = 1; j < dim; ++j)
                        if (i != j)
                            point.push_back({i, j, dbm::boundLE(value[i] - value[j])});
                }
                dbm::fed_t member(dim);
                member.setUnconstrained();
                member.restrictAll(point.data(), uint32_t(point.size()));
                zone.uniteWith(member);
            }
            s->getZone() = zone;
            states.push_back(s);
        }
        work = SymbolicState::allocate(system.get());
    }
    ~Model()
    {
        for (SymbolicState* s : states)
            SymbolicState::recycle(s);
        SymbolicState::recycle(work);
    }

    // The work state becomes a copy of drawn state k, its zone shared.
    void restore(int32_t k)
    {
        const SymbolicState* from = states[std::size_t(k % drawn)];
        from->copyDiscreteTo(*work);
        work->setZone(from->getZone());
    }

    static constexpr int32_t drawn = 64;
    base::ObjectRef<System> system;
    ConstantBounds bounds;
    ScalarsetInfo info;
    std::vector<std::pair<Variable*, int32_t>> variables; // and their value counts
    std::vector<SymbolicState*> states;
    SymbolicState* work;
};

void run(benchmark::State& bench, bool two, bool restoreOnly)
{
    Model model(int32_t(bench.range(0)), two, int32_t(bench.range(1)));
    SymmetryFilter stage(model.system.get());
    RecyclingSink sink;
    sink.kept = model.work;
    stage.connect(&sink);
    stage.setScalarsets(model.info);
    stage.start();
    Successor successor{PooledState::lend(model.work), emptyTransition(), {}};
    for (int32_t k = 0; k < 4 * Model::drawn; ++k) {
        model.restore(k);
        stage.put(&successor);
    }
    const uint64_t before = allocations;
    int32_t k = 0;
    for (auto _ : bench) {
        model.restore(k++);
        if (restoreOnly)
            benchmark::DoNotOptimize(model.work->getZone().header());
        else
            stage.put(&successor);
    }
    bench.counters["allocs"] =
        benchmark::Counter(double(allocations - before) / double(bench.iterations()));
}

void OneScalarset(benchmark::State& s) { run(s, false, false); }
void TwoScalarsets(benchmark::State& s) { run(s, true, false); }
void Restore(benchmark::State& s) { run(s, true, true); }

void arguments(benchmark::internal::Benchmark* b)
{
    for (int64_t members : {1, 2})
        for (int64_t n : {3, 6, 12})
            b->Args({n, members});
    b->ArgNames({"elements", "members"});
}

BENCHMARK(OneScalarset)->Apply(arguments);
BENCHMARK(TwoScalarsets)->Apply(arguments);
BENCHMARK(Restore)->Apply(arguments);

} // namespace
