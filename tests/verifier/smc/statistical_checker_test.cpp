// The shared body of the statistical checkers, run through the builders'
// common frame with a probe checker that makes a single run of the job's
// bound and keeps what the framework says of it.
#include "verifier/smc/statistical_checker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../../case_name.h"
#include "base/exceptions.h"
#include "smc_query.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/location.h"
#include "verifier/system/system.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

// Filled by RunProbe::put and read by the tests once the search has returned. `outcome` and
// `duration` are written only for a run that was generated, so after a failed run they keep false
// and -1; `clocks`, `steps` and `stuck` are written either way.
struct RunRecord
{
    bool generated = false;
    bool outcome = false;
    double duration = -1;
    int32_t steps = -1;
    bool stuck = false;
    int32_t clocks = 0;
};

// Makes one run where a real checker would make many. The record is held by reference and must
// outlive the search, because the frame owns the probe and the test can only look at the record
// afterwards.
class RunProbe : public StatisticalChecker
{
public:
    RunProbe(const SearchContext& context, Expression* predicate, RunRecord& record, double shift)
        : StatisticalChecker(context, RunEnd::query, predicate), record_(record),
          shift_(shift)
    {
        delay->setStoppedFlag(&stopped);
    }

    bool put(ConcreteState* initial) override
    {
        const RunBound bound = jobBound();
        // Counted on the initial state handed in, before any step. AbortedRun compares it with the
        // System's own count and expects one clock more here.
        record_.clocks = initial->getClockValues()->count;
        record_.generated = generateRun(*initial, bound);
        if (record_.generated) {
            // Moves the final state past where the run really ended.
            ClockValues& clocks = *runState->getClockValues();
            // The shift goes to the last clock, the one the expected durations follow, and must
            // come before both calls below so that outcome and duration judge the same moved
            // state. With a shift of 0.001, a run that reached n = 5 at time 5 reads 5.001 and
            // fails the bound 5.
            clocks.values[clocks.count - 1] += shift_;
            record_.outcome = runOutcome(bound);
            record_.duration = runDuration(bound);
        }
        // Outside the branch, so a run that was given up still leaves its step count and stuck
        // flag.
        record_.steps = stepCount;
        record_.stuck = stuck;
        // Closing with one run yields the text "(1 runs) " after a good run; after a fault the
        // report has to stay as the only text, which AbortedRun checks. The outcome sent next is
        // still the default false in that case.
        closeCheck(1);
        return sendResult(record_.outcome);
    }

private:
    RunRecord& record_;
    double shift_;
};

// Needs `q.prepare` first, since the predicate is taken from the current job. The local reference
// holds the predicate for the whole search, as the probe is given only a plain pointer.
ModelChecker::SearchResult probe(SmcQuery& q, RunRecord& record, double shift = 0.0,
                                 bool stop = false)
{
    const ExpressionRef predicate = q.checker->getCurrentJob()->getExpression(0);
    if (stop)
        q.checker->stop();
    return runStatisticalSearch(*q.checker,
                                std::make_unique<RunProbe>(q.checker->getSearchContext(),
                                                           predicate.get(), record, shift),
                                true);
}

// Here x returns to 0 on each step while y is never reset, so y equals the time since the start
// and can serve as the bound of a query. With y<=3 the run takes its steps at 1, 2 and 3, and the
// fourth would need y = 4.
const char* const twoClocks = "clock x, y;\nint[0,100] n;\n"
                              "process P() { state A { x <= 1 }; init A;\n"
                              "  trans A -> A { guard x >= 1; assign n = n + 1, x = 0; }; }\n"
                              "system P;\n";
// No invariant and no transition: nothing ever limits the delay, so the run ends stuck at time 0
// with no step taken.
const char* const idle = "clock x;\nint[0,1] n;\nprocess P() { state A; init A; }\nsystem P;\n";

struct RunCase
{
    const char* name;
    const char* model;
    const char* query;
    double shift;
    // Expected both in the record and in the verdict the frame returns. The `[]` case expects
    // false although n stops at 10 and never breaks n <= 20.
    bool outcome;
    double duration;
    int32_t steps;
    // True where a time or clock bound cuts the run before the predicate holds, or where the delay
    // is infinite; false where the predicate is reached or a step bound ends the run.
    bool stuck;
};

class OneRun : public ::testing::TestWithParam<RunCase>
{
};

// The duration is time even under a step or clock bound: five steps of `ticks` wait 1 each and
// give 5.
TEST_P(OneRun, EndsAtItsBoundWithItsOutcome)
{
    const RunCase& c = GetParam();
    SmcQuery q(c.model);
    q.prepare(c.query);
    RunRecord record;
    const ModelChecker::SearchResult found = probe(q, record, c.shift);
    EXPECT_TRUE(record.generated);
    EXPECT_EQ(record.outcome, c.outcome);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_DOUBLE_EQ(record.duration, c.duration);
    EXPECT_EQ(record.steps, c.steps);
    EXPECT_EQ(record.stuck, c.stuck);
    EXPECT_EQ(q.checker->getText(), "(1 runs) ");
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, OneRun,
    ::testing::Values(
        RunCase{"reachedWithin", ticks, "Pr[<=10](<> n >= 5)", 0, true, 5, 5, false},
        RunCase{"reachedAtTheBound", ticks, "Pr[<=5](<> n >= 5)", 0, true, 5, 5, false},
        RunCase{"reachedJustPastTheBound", ticks, "Pr[<=5](<> n >= 5)", 1e-3, false, 5.001, 5,
                false},
        // The step past the bound is not taken: the run is complete on it.
        RunCase{"reachedOneStepPastTheBound", ticks, "Pr[<=4](<> n >= 5)", 0, false, 4, 4, true},
        RunCase{"holdsAtOnce", ticks, "Pr[<=10](<> n >= 0)", 0, true, 0, 0, false},
        RunCase{"stepBound", ticks, "Pr[#<=5](<> n >= 5)", 0, true, 5, 5, false},
        RunCase{"stepBoundZeroTakesNoStep", ticks, "Pr[#<=0](<> n >= 5)", 0, false, 0, 0, false},
        RunCase{"stepBoundZeroHoldingAtOnce", ticks, "Pr[#<=0](<> n >= 0)", 0, true, 0, 0, false},
        RunCase{"neverReachedEndsPastTheBound", ticks, "Pr[<=10]([] n <= 20)", 0, false, 10, 10,
                true},
        RunCase{"clockBound", twoClocks, "Pr[y<=3](<> n >= 5)", 0, false, 3, 3, true},
        RunCase{"clockBoundReached", twoClocks, "Pr[y<=5](<> n >= 5)", 0, true, 5, 5, false},
        RunCase{"infiniteDelayIsStuck", idle, "Pr[<=10](<> n >= 1)", 0, false, 0, 0, true}),
    korven_test::namedBy(&RunCase::name));

struct AbortCase
{
    const char* name;
    const char* model;
    const char* text;
};

class AbortedRun : public ::testing::TestWithParam<AbortCase>
{
};

// A fault of the model ends the check without a verdict: the job is an
// error, the report the only text; the run's state had the global-time
// clock, the System never did.
TEST_P(AbortedRun, LeavesTheReportAndNoVerdict)
{
    const AbortCase& c = GetParam();
    SmcQuery q(c.model);
    const base::ObjectRef<smc_testing::ProbeJob> job = q.prepare("Pr[<=10](<> n >= 5)");
    // Read after `prepare` has compiled the system and before the run, so that the comparison
    // below shows the run left the System's clock count alone.
    const int32_t clocks = q.checker->getCompiledSystem()->getClockCount();
    RunRecord record;
    const ModelChecker::SearchResult found = probe(q, record);
    EXPECT_FALSE(record.generated);
    EXPECT_FALSE(found.outcome);
    EXPECT_EQ(job->getResult(), JobResult::ERROR);
    EXPECT_EQ(q.checker->getText(), c.text);
    EXPECT_EQ(q.checker->getCompiledSystem()->getClockCount(), clocks);
    EXPECT_EQ(record.clocks, clocks + 1);
}

// In the first model the urgent location lets no time pass and its loop has no guard, so steps
// pile up at time 0 until the limit. In the second the invariant stops time at x = 5 with no
// transition to leave by, well before the bound of 10.
INSTANTIATE_TEST_SUITE_P(
    Faults, AbortedRun,
    ::testing::Values(
        AbortCase{"zeno",
                  "clock x;\nint[0,100] n;\n"
                  "process P() { state A; urgent A; init A; trans A -> A { }; }\nsystem P;\n",
                  "Run exceeds 1000000 steps: probably Zeno behavior.\n"},
        AbortCase{"timeLock",
                  "clock x;\nint[0,100] n;\nprocess P() { state A { x <= 5 }; init A; }\n"
                  "system P;\n",
                  "Location P.A\n[ x=5 #time=5 ]\nn=0 \nis time-locked.\n"}),
    korven_test::namedBy(&AbortCase::name));

// The run to n >= 5 takes five steps, hence five ticks with progress on and none with it off.
TEST(StatisticalRun, ProgressTicksOncePerStepUnlessSilent)
{
    for (const bool progress : {false, true}) {
        Options options = smc_testing::statisticalOptions();
        options.progressEnabled = progress;
        SmcQuery q(ticks, options);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.prepare("Pr[<=10](<> n >= 5)");
        RunRecord record;
        probe(q, record);
        EXPECT_EQ(job->ticks, progress ? 5 : 0) << progress;
    }
}

// A checker that sends nothing leaves the verdict false.
class Silent : public StatisticalChecker
{
public:
    Silent(const SearchContext& context, Expression* expression)
        : StatisticalChecker(context, RunEnd::value, expression)
    {
    }
    // Returns true without calling sendResult, which shows that the return value of put is not
    // taken as the verdict.
    bool put(ConcreteState*) override { return true; }
};

// Besides the false outcome, `first` and `second` stay at -1, and the frame clears the running
// stage as it does after a normal check.
TEST(StatisticalFrame, NoVerdictSentIsFalse)
{
    SmcQuery q(ticks);
    q.prepare("Pr[<=10](<> n >= 5)");
    const ExpressionRef predicate = q.checker->getCurrentJob()->getExpression(0);
    const ModelChecker::SearchResult found =
        runStatisticalSearch(*q.checker,
                             std::make_unique<Silent>(q.checker->getSearchContext(), predicate.get()),
                             true);
    EXPECT_FALSE(found.outcome);
    EXPECT_EQ(found.first, -1);
    EXPECT_EQ(found.second, -1);
    EXPECT_EQ(q.checker->getRunningStage(), nullptr);
}

// Silent makes no run, so an entry counted here can only come from the frame itself. Coverage is
// on in both rounds and each round builds a fresh query, which leaves the last argument of the
// search as the only difference.
TEST(StatisticalFrame, CountsTheInitialLocationsOnceWithCoverage)
{
    for (const bool countEntries : {false, true}) {
        Options options = smc_testing::statisticalOptions();
        options.coverage = true;
        SmcQuery q(ticks, options);
        q.prepare("Pr[#<=0](<> n >= 5)");
        const ExpressionRef predicate = q.checker->getCurrentJob()->getExpression(0);
        runStatisticalSearch(*q.checker,
                             std::make_unique<Silent>(q.checker->getSearchContext(), predicate.get()),
                             countEntries);
        const Location* a = q.checker->getCompiledSystem()->findProcess("P")->getLocation(0);
        EXPECT_EQ(a->getEntryCount(), countEntries ? 1 : 0) << countEntries;
    }
}

// An error raised inside the check still finishes the checker: the
// System keeps its clocks and the running stage is cleared.
class Throwing : public StatisticalChecker
{
public:
    Throwing(const SearchContext& context, Expression* predicate)
        : StatisticalChecker(context, RunEnd::query, predicate)
    {
    }
    bool put(ConcreteState*) override { throw RuntimeException("refused"); }
};

// The frame must clean up and still let the exception through to its caller.
TEST(StatisticalFrame, AnErrorFinishesTheChecker)
{
    SmcQuery q(ticks);
    q.prepare("Pr[<=10](<> n >= 5)");
    const int32_t clocks = q.checker->getCompiledSystem()->getClockCount();
    const ExpressionRef predicate = q.checker->getCurrentJob()->getExpression(0);
    EXPECT_THROW(runStatisticalSearch(*q.checker,
                                      std::make_unique<Throwing>(q.checker->getSearchContext(),
                                                                 predicate.get()),
                                      true),
                 RuntimeException);
    EXPECT_EQ(q.checker->getCompiledSystem()->getClockCount(), clocks);
    EXPECT_EQ(q.checker->getRunningStage(), nullptr);
}

// ---- shared formulas ----------------------------------------------------------

struct CountCase
{
    double alpha;
    double epsilon;
    int32_t runs;
};

// The counts follow ln(2/alpha) / (2 * epsilon^2), rounded up. For 0.05 and 0.05 that is 3.6889 /
// 0.005 = 737.8, so 738; an epsilon of 0.01 divides by 0.0002 instead and gives 18445.
TEST(ChernoffRunCount, RoundsTheBoundUp)
{
    const CountCase cases[] = {{0.05, 0.05, 738}, {0.05, 0.01, 18445}, {0.05, 0.1, 185},
                               {1e-6, 0.05, 2902}};
    for (const CountCase& c : cases)
        EXPECT_EQ(chernoffRunCount(c.alpha, c.epsilon), c.runs) << c.alpha << " " << c.epsilon;
}

TEST(ChernoffRunCount, RefusesCountsPastTheIntegerRange)
{
    // The zero run counts are fillers and are not compared. With alpha 0.05, 3.6889 / 2e-10 is
    // about 1.84e10, far above the 2147483647 an int32_t can hold; the second row gets there with
    // a tiny alpha as well.
    const CountCase cases[] = {{0.05, 1e-5, 0}, {1e-200, 1e-5, 0}};
    const char* const texts[] = {"Overflow in the number of runs: 1.84444e+10",
                                 "Overflow in the number of runs: 2.30605e+12"};
    for (std::size_t i = 0; i < 2; ++i) {
        try {
            chernoffRunCount(cases[i].alpha, cases[i].epsilon);
            // Reached only if the call did not throw, so a count that slips through fails the test
            // instead of passing quietly.
            ADD_FAILURE() << i;
        } catch (const RuntimeException& e) {
            EXPECT_STREQ(e.what(), texts[i]);
        }
    }
}

struct TestCase
{
    // `p0` stands for theta+delta and `p1` for theta-delta, as the error texts name them. Each row
    // has just one value out of range, and the ends 0 and 1 are themselves refused.
    double p0;
    double p1;
    const char* error;
};

TEST(SequentialTest, RefusesIndifferenceOutsideTheUnitInterval)
{
    const TestCase cases[] = {{1.005, 0.985, "Invalid theta+delta = 1.005"},
                              {0.0, 0.5, "Invalid theta+delta = 0"},
                              {0.015, -0.005, "Invalid theta-delta = -0.005"},
                              {0.5, 1.0, "Invalid theta-delta = 1"}};
    for (const TestCase& c : cases) {
        try {
            SequentialTest(c.p0, c.p1, 0.05, 0.05);
            ADD_FAILURE() << c.error;
        } catch (const RuntimeException& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// Each success adds ln(p1/p0), a negative amount, and each failure ln((1-p1)/(1-p0)), a positive
// one. For theta 0.5 a success adds ln(0.49/0.51) = -0.0400 and the lower threshold is
// ln(0.05/0.95) = -2.944, so 73.6 rounds up to 74. For theta 0.9 a failure weighs 0.2007 and 15
// are enough, while a success weighs only 0.0222 and takes 133.
TEST(SequentialTest, ConstantOutcomesDecideAfterTheSmallestSufficientCount)
{
    struct Row
    {
        double theta;
        bool success;
        int32_t runs;
    };
    const Row rows[] = {{0.5, true, 74}, {0.5, false, 74}, {0.9, true, 133}, {0.9, false, 15}};
    for (const Row& r : rows) {
        const SequentialTest test(r.theta + 0.01, r.theta - 0.01, 0.05, 0.05);
        double ratio = 0;
        int32_t n = 0;
        // Both comparisons are strict: landing exactly on a threshold decides. The accepting side
        // is the low one, which is why the final check compares with `accept`.
        while (ratio > test.accept && ratio < test.reject) {
            ratio += r.success ? test.success : test.failure;
            ++n;
        }
        EXPECT_EQ(n, r.runs) << r.theta << " " << r.success;
        EXPECT_EQ(ratio <= test.accept, r.success);
    }
}

// The guard looks at the clock only once its step limit is used up, then either sets a new
// checkpoint or reports failure. The clock is passed as a callable so the test can count those
// reads.
TEST(ZenoGuard, FiresOnlyWhenTheClockHardlyMoved)
{
    ZenoGuard guard;
    guard.reset();
    double now = 0;
    int32_t reads = 0;
    auto read = [&] {
        ++reads;
        return now;
    };
    // A full limit of steps passes without one read; the step after it is the first to ask for the
    // time. ASSERT stops at the first failure rather than repeating it for each remaining step.
    for (int32_t i = 0; i < ZenoGuard::stepLimit; ++i)
        ASSERT_TRUE(guard.step(read));
    EXPECT_EQ(reads, 0);
    now = 1.5;
    EXPECT_TRUE(guard.step(read)); // past checkpoint 0 + 1: a new checkpoint
    EXPECT_EQ(reads, 1);
    // The new checkpoint at 1.5 also restarts the count, so another full limit of steps passes
    // even though the time stands still.
    for (int32_t i = 0; i < ZenoGuard::stepLimit; ++i)
        ASSERT_TRUE(guard.step(read));
    now = 2.5; // exactly checkpoint + 1 is not enough
    EXPECT_FALSE(guard.step(read));
}

// Both writers overwrite `runs` instead of appending: "earlier" is gone after the first call, and
// the run count after the second.
TEST(CheckTexts, ReplaceTheFeedback)
{
    StatisticalResult result;
    result.runs = "earlier";
    writeRunCountText(result, 738);
    EXPECT_EQ(result.runs, "(738 runs) ");
    writeZenoMessage(result);
    EXPECT_EQ(result.runs, "Run exceeds 1000000 steps: probably Zeno behavior.\n");
}

} // namespace
