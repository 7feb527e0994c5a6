// Timed formulas judged on the signal of a run: the interval arithmetic of
// the windows, the exact times at which clock atoms change along a delay,
// and the duality of until and release on every run of a random network,
// all without a model checker.
#include "verifier/smc/mitl_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../compiled_model.h"
#include "base/random.h"
#include "model/typecheck/entry_points.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/concrete_trans.h"
#include "verifier/smc/statistical_checker.h"

namespace {

constexpr double inf = IntervalSet::infinity;

IntervalSet setOf(const std::vector<TimeInterval>& parts)
{
    IntervalSet set;
    for (const TimeInterval& p : parts)
        set.append(p.low, p.high, p.lowOpen, p.highOpen);
    return set;
}

std::string text(const IntervalSet& set)
{
    std::string out;
    for (const TimeInterval& p : set.parts())
        out += std::string(p.lowOpen ? "(" : "[") + std::to_string(p.low) + "," +
               std::to_string(p.high) + (p.highOpen ? ")" : "]");
    return out.empty() ? "{}" : out;
}

TEST(IntervalSet, AppendJoinsWhatTouches)
{
    IntervalSet set;
    set.append(0, 1, false, true);
    set.append(1, 2, false, true); // [0,1) and [1,2) are one
    set.append(2, 3, true, false); // (2,3] leaves 2 out
    set.append(3, 3, false, false);
    set.append(4, 4, true, false); // empty
    EXPECT_EQ(text(set), text(setOf({{0, 2, false, true}, {2, 3, true, false}})));
    EXPECT_TRUE(set.contains(0));
    EXPECT_FALSE(set.contains(2));
    EXPECT_TRUE(set.contains(3));
    EXPECT_EQ(text(IntervalSet::complement(set, inf)),
              text(setOf({{2, 2, false, false}, {3, inf, true, true}})));
}

// φ U[a,b] ψ over sets of intervals: the times t with ψ at some t' in
// [t+a, t+b] and φ all through [t, t').
TEST(IntervalSet, UntilOverUnionsOfIntervals)
{
    const struct
    {
        const char* name;
        std::vector<TimeInterval> left, right;
        double lower, upper;
        std::vector<TimeInterval> expected;
    } cases[] = {
        {"window from now", {{0, 10, false, true}}, {{6, 7, false, true}}, 0, 2,
         {{4, 7, false, true}}},
        // From a time where φ fails only t' = t is left.
        {"left gone, right now", {{0, 3, false, true}}, {{5, 6, false, true}}, 0, 10,
         {{5, 6, false, true}}},
        // ψ at the very end of a span of φ, which is open: t' = 3 counts.
        {"right at the open end of left", {{0, 3, false, true}}, {{3, 4, false, true}}, 1, 2,
         {{1, 2, false, false}}},
        {"window past the end of left", {{0, 3, false, true}}, {{5, 6, false, true}}, 2, 4, {}},
        // Two spans of φ, each seeing its own piece of ψ.
        {"two spans",
         {{0, 2, false, true}, {4, 8, false, false}},
         {{1, 2, true, true}, {7, 9, false, true}},
         1,
         1,
         {{0, 1, true, true}, {6, 7, false, false}}},
        // An open start of ψ makes an open start of the answer.
        {"open start", {{0, inf, false, true}}, {{5, inf, true, true}}, 2, 2,
         {{3, inf, true, true}}},
        // A single point of ψ reached with a window of one point.
        {"point", {{0, inf, false, true}}, {{5, 5, false, false}}, 3, 3, {{2, 2, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IntervalSet got =
            IntervalSet::until(setOf(c.left), setOf(c.right), c.lower, c.upper, inf);
        EXPECT_EQ(text(got), text(setOf(c.expected)));
    }
}

// One random run after another of a compiled model, recorded in a signal
// as far as its formula looks, through the two stages a checker uses.
struct SignalRuns
{
    explicit SignalRuns(const std::string& modelText, int32_t seed = 4711)
        : model(modelText), seeds(seed), delay(*model.system, {&result}, seeds),
          trans(*model.system, {&result}, seeds)
    {
        delay.setAborted(&aborted);
        delay.setStuckFlag(&stuck);
        delay.setDelaySink(&delayCell);
        delay.setQuery(&visits);
        delay.connect(&trans);
        trans.setAborted(&aborted);
        trans.setStepCounter(&steps);
        trans.setCandidateValid(delay.getCandidateValid());
        trans.connect(&end);
        trans.start();
        initial = ConcreteState::createInitialState(model.system.get(),
                                                    ConcreteState::GlobalTime::kept);
    }

    MitlExprRef atom(const char* text)
    {
        const ZEPH::expr_t source = buildExpressionFromText(text, &model.model, true);
        EXPECT_FALSE(model.model.hasErrors()) << text;
        return new MitlAtom(model.compiler->buildPredicate(source, ExpressionRef()), source);
    }

    void run(MitlSignal& signal)
    {
        ConcreteState state(*initial);
        delay.reset();
        signal.restart();
        stuck = false;
        visits.put(&state);
        while (!signal.decidable()) {
            signal.observe(state);
            delayCell = 0;
            const int32_t taken = steps;
            delay.put(&state);
            ASSERT_FALSE(aborted) << result.runs;
            signal.addDelay(delay.getRates(), delayCell, concreteClockValue(nullptr, state));
            if (steps != taken) {
                signal.addTransition();
                visits.put(&state);
            }
        }
    }

    // The states a time-bounded probability looks at: the first one, the
    // one after every transition, and the one where the predicate starts
    // to hold inside a delay, which the delay stage is cut short at; with
    // the delays the stage remembers, a cut changes nothing of the run.
    struct Visits : pipeline::Sink<ConcreteState>
    {
        bool put(ConcreteState* state) override
        {
            if (predicate && predicate->evaluate(state) != 0)
                firstHeld = std::min(firstHeld, state->getClockValues()->values
                                                    [state->getClockValues()->count - 1]);
            return true;
        }
        void watch(Expression* p)
        {
            predicate = p;
            firstHeld = inf;
        }
        Expression* predicate = nullptr;
        double firstHeld = inf;
    } visits;

    CompiledModel model;
    base::SeedSequence seeds;
    StatisticalResult result;
    ConcreteDelay delay;
    ConcreteTrans trans;
    SMCDummySink end;
    std::unique_ptr<ConcreteState> initial;
    bool aborted = false;
    bool stuck = false;
    int32_t steps = 0;
    double delayCell = 0;
};

// x runs from 0 to 3, where P moves and sets n; then it runs for ever.
const char* const oneMove = "clock x; int n;\n"
                            "process P() { state A { x <= 3 }, B; init A;\n"
                            "  trans A -> B { guard x >= 3; assign n = 1; }; }\n"
                            "system P;\n";

TEST(MitlSignal, ClockAtomsChangeWhereTheirConstraintsCross)
{
    SignalRuns runs(oneMove);
    const struct
    {
        const char* atom;
        std::vector<TimeInterval> truth;
    } cases[] = {
        {"x > 1 && x <= 2", {{1, 2, true, false}}},
        {"x < 1 || x >= 2", {{0, 1, false, true}, {2, inf, false, true}}},
        // The clock constraint read only once n is 0 still splits the delay.
        {"n == 0 && x > 2", {{2, 3, true, true}}},
        {"n == 1 || x == 1", {{1, 1, false, false}, {3, inf, false, true}}},
        {"x >= 0", {{0, inf, false, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atom);
        const MitlExprRef formula = new MitlUntil(new MitlTrue, runs.atom(c.atom), 0, 5, 0);
        MitlSignal signal(formula);
        runs.run(signal);
        ASSERT_EQ(signal.atomTruth().size(), 1u);
        EXPECT_EQ(text(signal.atomTruth()[0]), text(setOf(c.truth)));
        EXPECT_EQ(signal.transitions(), std::vector<double>{3.0});
        EXPECT_EQ(signal.end(), inf);
    }
}

// n becomes 1 at a time uniform in [0, 10]; three tickers move at every
// whole time unit, each step of theirs a step of the run.
const char* const flipAndTickers =
    "clock t; int[0,1] n;\n"
    "process P() { clock x; state A { x <= 10 }, B; init A; trans A -> B { assign n = 1; }; }\n"
    "process K(const int p) { clock k; state A { k <= p }; init A;\n"
    "  trans A -> A { guard k >= p; assign k = 0; }; }\n"
    "K1 = K(1); K2 = K(2); K3 = K(3);\n"
    "system P, K1, K2, K3;\n";

// (φ U[a;b] ψ) holds on a run exactly when (¬φ R[a;b] ¬ψ) fails, and each
// formula agrees with its reading through the other operators.
TEST(MitlSignal, UntilAndReleaseOfTheNegationsAreComplementsOnEveryRun)
{
    SignalRuns runs(flipAndTickers);
    const struct
    {
        const char* left;
        const char* notLeft;
        const char* right;
        const char* notRight;
        double lower, upper;
    } pairs[] = {
        {"true", "false", "t > 5 && n == 0", "t <= 5 || n != 0", 0, 10},
        {"n == 0", "n != 0", "n == 1", "n != 1", 2, 5},
        {"t <= 3", "t > 3", "n == 1", "n == 0", 0, 10},
        {"n == 0", "n == 1", "t >= 4 && n == 1", "t < 4 || n == 0", 1, 6},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.left) + " U " + p.right);
        const MitlExprRef until =
            new MitlUntil(runs.atom(p.left), runs.atom(p.right), p.lower, p.upper, 0);
        const MitlExprRef release =
            new MitlRelease(runs.atom(p.notLeft), runs.atom(p.notRight), p.lower, p.upper, 0);
        MitlSignal signal(new MitlConj(until, release));
        int holding = 0;
        for (int r = 0; r < 300; ++r) {
            runs.run(signal);
            const bool u = signal.holds(*until);
            EXPECT_NE(u, signal.holds(*release)) << "run " << r;
            holding += u;
        }
        // Both outcomes show up, or the check says little.
        EXPECT_GT(holding, 0);
        EXPECT_LT(holding, 300);
    }
}

// (true U[0;b] p) is the eventually of Pr[<=b](<> p), and (false R[0;b] p)
// the always of Pr[<=b]([] p), which fails where not p is reached; judged
// on the states such a probability looks at, run by run.
TEST(MitlSignal, WindowsFromNowAgreeWithTheTimeBoundedProbabilityOnEveryRun)
{
    SignalRuns runs(flipAndTickers);
    const struct
    {
        const char* reached;
        double bound;
        // The formula is the release of the negation, which holds where
        // the predicate is not reached.
        const char* negation;
    } cases[] = {
        {"n == 1", 6, nullptr},
        {"t > 5 && n == 0", 10, nullptr},
        {"t > 7 && n == 0", 10, "t <= 7 || n == 1"},
        {"n == 1", 4, "n == 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reached);
        const MitlExprRef formula =
            c.negation ? MitlExprRef(new MitlRelease(new MitlFalse, runs.atom(c.negation), 0,
                                                     c.bound, 0))
                       : MitlExprRef(new MitlUntil(new MitlTrue, runs.atom(c.reached), 0,
                                                   c.bound, 0));
        const ZEPH::expr_t source = buildExpressionFromText(c.reached, &runs.model.model, true);
        const ExpressionRef predicate =
            runs.model.compiler->buildPredicate(source, ExpressionRef());
        runs.delay.setPredicate(predicate.get());
        MitlSignal signal(formula);
        int holding = 0;
        for (int r = 0; r < 300; ++r) {
            runs.visits.watch(predicate.get());
            runs.run(signal);
            const bool reached = runs.visits.firstHeld <= c.bound;
            EXPECT_EQ(signal.holds(), c.negation ? !reached : reached) << "run " << r;
            holding += signal.holds();
        }
        runs.delay.setPredicate(nullptr);
        EXPECT_GT(holding, 0);
        EXPECT_LT(holding, 300);
    }
}

} // namespace
