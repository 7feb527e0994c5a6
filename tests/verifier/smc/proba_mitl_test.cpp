// Timed formulas checked on random runs: the estimate over the runs the
// precision calls for, the durations of the satisfying runs, and the ends
// of a check on a fault of the model.
#include "verifier/smc/proba_mitl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "smc_query.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

// A process that never moves: every run is stuck in its first step.
const char* const still = "int n;\nprocess P() { state A; init A; }\nsystem P;\n";

struct MitlCase
{
    const char* name;
    const char* model;
    const char* query;
    double estimate;
    // Durations of the satisfying runs: all equal; none when no run is.
    double duration;
};

// The one duration of all the samples.
double onlyDuration(const PlotHistogram& h)
{
    EXPECT_EQ(h.minimum, h.maximum);
    return h.minimum;
}

TEST(ProbaMitl, EstimatesTheFractionOfSatisfyingRuns)
{
    const MitlCase cases[] = {
        {"decided at the step starting at 3", ticks, "MITL ((n >= 0) U[0;5] (n >= 3))", 1, 3},
        {"window closes before the goal", ticks, "MITL ((n >= 0) U[0;2] (n >= 3))", 0, -1},
        {"next step's start", ticks, "MITL (X (n == 1))", 1, 1},
        {"release broken", ticks, "MITL ((n >= 9) R[0;3] (n <= 1))", 0, -1},
        {"atom at the start", ticks, "MITL (n == 0)", 1, 0},
        {"atom failing at the start", ticks, "MITL (n == 4)", 0, -1},
        {"stuck step closes the window", still, "MITL (true U[0;5] (n == 0))", 1, 0},
        {"stuck before the next step", still, "MITL (X (n == 0))", 0, -1},
    };
    for (const MitlCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmcQuery q(c.model);
        const auto job = q.check(c.query);
        EXPECT_EQ(job->getResult(), JobResult::HOLDS);
        EXPECT_DOUBLE_EQ(q.result().estimate, c.estimate);
        EXPECT_EQ(q.checker->getText().rfind("(738 runs) ", 0), 0u) << q.checker->getText();
        if (c.duration < 0) {
            EXPECT_TRUE(q.result().histogram.counts.empty());
        } else {
            EXPECT_EQ(q.result().histogram.label, "time of the step that decided the formula");
            EXPECT_NEAR(onlyDuration(q.result().histogram), c.duration, 1e-9);
            EXPECT_EQ(q.result().histogram.runs, 738u);
            EXPECT_EQ(q.result().histogram.remaining, 0u);
        }
    }
}

// A receiver that waits for the first of k senders, each ready at a time
// drawn in [1, 8); when none has sent by 5 the receiver's invariant stops
// time and one of them must send then. n becomes 1 at the first send, at 5
// at the latest.
std::string broadcastRace(int senders)
{
    std::string text = "broadcast chan c; int n; int m;\n"
                       "process R() { clock x; state A { x <= 5 }, B; init A;\n"
                       "  trans A -> B { sync c?; assign n = 1; }; }\n"
                       "process S() { clock y; state A { y <= 8 }, B; init A;\n"
                       "  trans A -> B { guard y >= 1; sync c!; }; }\n";
    std::string system = "system R";
    for (int k = 1; k <= senders; ++k) {
        text += "S" + std::to_string(k) + " = S();\n";
        system += ", S" + std::to_string(k);
    }
    return text + system + ";\n";
}

// n becomes 1 at a time drawn uniformly in [0, 4).
const char* const uniformFlip = "clock x; int n;\n"
                                "process P() { state A { x <= 4 }, B; init A;\n"
                                "  trans A -> B { assign n = 1; }; }\n"
                                "system P;\n";

// n becomes 1 at a time drawn exponentially with rate 1.
const char* const exponentialFlip = "int n;\n"
                                    "process P() { state A [1], B; init A;\n"
                                    "  trans A -> B { assign n = 1; }; }\n"
                                    "system P;\n";

// Three processes set their flag at times drawn in [1, 3); a fourth moves
// at 10 exactly, so the step that follows the last flag lasts up to 10.
const char* const flagsThenTen = "clock x; int f1, f2, f3; int k;\n"
                                 "process F(int &f) { clock y; state A { y <= 3 }, B; init A;\n"
                                 "  trans A -> B { guard y >= 1; assign f = 1; }; }\n"
                                 "process T() { state A { x <= 10 }, B; init A;\n"
                                 "  trans A -> B { guard x >= 10; assign k = 1; }; }\n"
                                 "F1 = F(f1); F2 = F(f2); F3 = F(f3);\n"
                                 "system F1, F2, F3, T;\n";

// n becomes 1 at a time drawn in [4, 10); the other process can never
// leave its location, so time stops at 100.
const char* const lockAtHundred = "int n;\n"
                                  "process P() { clock x; state A { x <= 10 }, B; init A;\n"
                                  "  trans A -> B { guard x >= 4; assign n = 1; }; }\n"
                                  "process H() { clock t; state H { t <= 100 }; init H;\n"
                                  "  trans H -> H { guard t > 100; }; }\n"
                                  "system P, H;\n";

// Each time unit of a run counts in the windows of a formula: the time of a
// step in which nobody moves, up to an invariant's bound, and the time a
// window spends inside one delay. Exact probabilities of the races, to
// within what 18445 runs (epsilon 0.01) leave open; each differs from what
// a check that misses that time answers by far more.
TEST(ProbaMitl, EveryTimeUnitOfARunCountsInTheWindows)
{
    const double race1 = 4.0 / 7.0; // a sender not ready by 4
    const double race3 = race1 * race1 * race1;
    const struct
    {
        const char* name;
        std::string model;
        const char* query;
        double probability;
    } cases[] = {
        // Nobody moves from 0 to 5 when no sender is ready before 5.
        {"until over a step nobody moves in", broadcastRace(1), "MITL ((n == 0) U[0;4] (n == 1))",
         1 - race1},
        {"release over a step nobody moves in", broadcastRace(1),
         "MITL ((m == 1) R[0;4] (n == 0))", race1},
        {"until, three senders", broadcastRace(3), "MITL ((n == 0) U[0;4] (n == 1))", 1 - race3},
        {"release, three senders", broadcastRace(3), "MITL ((m == 1) R[0;4] (n == 0))", race3},
        // The time to 5 passes without a transition: the next one is the
        // first send, which sets n.
        {"next after a step nobody moves in", broadcastRace(3), "MITL (X (n == 1))", 1},
        // At 4, nobody has sent yet (none of the three was ready), and the
        // next transition is a send.
        {"next transition within a window", broadcastRace(3),
         "MITL ((n == 0) U[4;4] (X (n == 1)))", race3},
        // [1,2] meets n == 1 when the flip comes by 2, also from within the
        // flip's own delay or the endless one after it.
        {"until window inside a delay", uniformFlip, "MITL ((n >= 0) U[1;2] (n == 1))", 0.5},
        {"until window inside an exponential delay", exponentialFlip,
         "MITL ((n >= 0) U[1;2] (n == 1))", 1 - std::exp(-2.0)},
        // φ releases ψ from the time it holds, before the window too.
        {"release by the left operand before the window", uniformFlip,
         "MITL ((n == 0) R[1;3] (n == 0))", 1},
        // n == 1 at T releases the window from T on, but not at T itself.
        {"release within the window", uniformFlip, "MITL ((n == 1) R[1;3] (n == 0))", 0.5},
        {"conjunction with a window inside a delay", uniformFlip,
         "MITL (((n >= 0) U[1;2] (n == 1)) /\\ (n == 0))", 0.5},
        {"window inside the step to 10", flagsThenTen,
         "MITL ((k == 0) U[5;7] (f1 + f2 + f3 == 3))", 1},
        // Decided before the time-lock at 100.
        {"decided before a time-lock", lockAtHundred, "MITL ((n == 0) U[0;20] (n == 1))", 1},
    };
    Options options = smc_testing::statisticalOptions();
    options.epsilon = 0.01;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmcQuery q(c.model.c_str(), options);
        const auto job = q.check(c.query);
        EXPECT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
        EXPECT_NEAR(q.result().estimate, c.probability, 0.02);
    }
}

// Operators whose answers the time of every step leaves as they were.
TEST(ProbaMitl, OtherOperatorsKeepTheirAnswers)
{
    const struct
    {
        const char* name;
        const char* model;
        const char* query;
        double probability;
    } cases[] = {
        {"atom", uniformFlip, "MITL (n == 0)", 1},
        {"next", uniformFlip, "MITL (X (n == 1))", 1},
        {"disjunction of a next", uniformFlip, "MITL ((n == 1) \\/ (X (n == 0)))", 0},
        {"until from now", uniformFlip, "MITL ((n == 0) U[0;3] (n == 1))", 0.75},
        {"release from now", uniformFlip, "MITL ((n == 1) R[0;1] (n == 0))", 0.75},
        {"nested until", uniformFlip, "MITL ((n == 0) U[0;3] ((n == 1) U[0;1] (n == 1)))", 0.75},
        {"window beginning at a transition", smc_testing::ticks,
         "MITL ((n >= 0) U[3;4] (n == 3))", 1},
    };
    Options options = smc_testing::statisticalOptions();
    options.epsilon = 0.01;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmcQuery q(c.model, options);
        const auto job = q.check(c.query);
        EXPECT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
        EXPECT_NEAR(q.result().estimate, c.probability, 0.02);
    }
}

TEST(ProbaMitl, AFaultOfTheModelIsTheWholeAnswer)
{
    const struct
    {
        const char* name;
        const char* model;
        const char* query;
        const char* text;
    } cases[] = {
        // The window looks past the time-lock, so no run can be judged.
        {"time-lock", "clock x;\nprocess P() { state A { x <= 5 }; init A; }\nsystem P;\n",
         "MITL (true U[0;8] (x > 6))", "is time-locked."},
        {"time stops", "process P() { state A; urgent A; init A; trans A -> A {}; }\nsystem P;\n",
         "MITL (true U[0;5] false)", "Run exceeds 1000000 steps: probably Zeno behavior.\n"},
        {"window beyond a time-lock", lockAtHundred, "MITL ((n >= 0) U[101;200] (n == 1))",
         "is time-locked."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmcQuery q(c.model);
        const auto job = q.check(c.query);
        EXPECT_EQ(job->getResult(), JobResult::ERROR);
        EXPECT_NE(q.checker->getText().find(c.text), std::string::npos) << q.checker->getText();
        EXPECT_EQ(q.checker->getText().find("runs"), std::string::npos);
        // Neither estimate nor histogram.
        EXPECT_LT(q.result().estimate, 0);
        EXPECT_TRUE(q.result().histogram.counts.empty());
    }
}

// P waits under x <= 5 with no edge, so time stops at 5; Q sets m at
// rate 1, at 5 at the latest, when it is the only one that can move.
const char* const lockAtFive = "int m;\n"
                               "process P() { clock x; state A { x <= 5 }; init A; }\n"
                               "process Q() { state A [1], B; init A; trans A -> B { assign m = 1; }; }\n"
                               "system P, Q;\n";
// Three flags set at times drawn in [1, 3); time stops at 4.
const char* const flagsThenLock = "int f1, f2, f3;\n"
                                  "process F(int &f) { clock y; state A { y <= 3 }, B; init A;\n"
                                  "  trans A -> B { guard y >= 1; assign f = 1; }; }\n"
                                  "process L() { clock x; state A { x <= 4 }; init A; }\n"
                                  "F1 = F(f1); F2 = F(f2); F3 = F(f3);\n"
                                  "system F1, F2, F3, L;\n";

// A run ends once what it did decides the formula, whatever its rest would
// be: a time-lock, a Zeno stretch or an atom that cannot be evaluated
// after that is no part of it, and a run that time-locks rests in its last
// state at that instant. Every row is exact on every run.
TEST(ProbaMitl, ARunEndsOnceItsFormulaIsDecided)
{
    const struct
    {
        const char* name;
        const char* model;
        const char* query;
        double exact;
    } rows[] = {
        {"met before the time-lock, or in the state it stops in", lockAtFive,
         "MITL ((true) U[0;8] (m == 1))", 1},
        {"failed before the time-lock", lockAtFive, "MITL ((m == 0) U[0;8] (m == 2))", 0},
        {"decided by the state time stops in", lockAtHundred,
         "MITL ((n >= 0) U[100;200] (n == 1))", 1},
        {"a window that cannot be met", "clock x;\nprocess P() { state A { x <= 5 }; init A; }\nsystem P;\n",
         "MITL (true U[0;5] false)", 0},
        {"three flags before the lock", flagsThenLock,
         "MITL ((true) U[0;10] (f1 + f2 + f3 == 3))", 1},
        {"a release broken before the lock", flagsThenLock,
         "MITL ((false) R[0;10] (f1 == 0))", 0},
        {"next before the lock", flagsThenLock,
         "MITL ((true) U[0;10] ((f1 + f2 + f3 == 2) /\\ (X (f1 + f2 + f3 == 3))))", 1},
        // n == 4 from 4 on; the atom divides by zero from 6 on.
        {"an atom that fails after the decision", ticks,
         "MITL ((true) U[0;9] (10 / (6 - n) >= 0 && n == 4))", 1},
        {"a window far beyond the decision", ticks, "MITL ((true) U[0;10000] (n == 3))", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SmcQuery q(r.model);
        const auto job = q.check(r.query);
        EXPECT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
        EXPECT_EQ(q.result().estimate, r.exact);
    }
}

// Q moves at rate 10 and changes nothing, K ticks once per time unit and
// toggles b; t is never reset. However the delays of Q add up, the
// instants of K's ticks are whole numbers on the run's time as on its
// clocks, and windows ending there see them; alone, or beside more
// processes of both kinds.
std::string tickedNetwork(int movers, int tickers)
{
    std::string text = "clock t; int[0,1] b;\n"
                       "process Q() { state A [10]; init A; trans A -> A {}; }\n"
                       "process K(const int toggles) { clock k; state A { k <= 1 }; init A;\n"
                       "  trans A -> A { guard k >= 1; assign k = 0, b = toggles ? 1 - b : b; }; }\n";
    std::string system = "system K0";
    text += "K0 = K(1);\n";
    for (int i = 1; i < tickers; ++i) {
        text += "K" + std::to_string(i) + " = K(0);\n";
        system += ", K" + std::to_string(i);
    }
    for (int i = 0; i < movers; ++i) {
        text += "Q" + std::to_string(i) + " = Q();\n";
        system += ", Q" + std::to_string(i);
    }
    return text + system + ";\n";
}

TEST(ProbaMitl, WholeNumberInstantsMeetWholeNumberWindowEnds)
{
    const struct
    {
        const char* query;
        double exact;
    } rows[] = {
        {"MITL ((true) U[0;2] (t > 2))", 0},
        {"MITL ((false) R[0;5] (t <= 5))", 1},
        {"MITL ((t <= 2) U[2;4] (t >= 2))", 1},
        {"MITL ((true) U[3;3] (b == 1))", 1},
        {"MITL ((true) U[2;2] (b == 1))", 0},
        {"MITL ((b == 0) U[1;1] (b == 1))", 1},
        {"MITL ((true) U[0;4] ((b == 0) /\\ (t >= 4)))", 1},
    };
    const std::pair<int, int> networks[] = {{1, 1}, {2, 2}, {3, 1}};
    for (const auto& [movers, tickers] : networks) {
        const std::string model = tickedNetwork(movers, tickers);
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.query) + " with " + std::to_string(movers) + " movers and " +
                         std::to_string(tickers) + " tickers");
            SmcQuery q(model.c_str());
            const auto job = q.check(r.query);
            EXPECT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
            EXPECT_EQ(q.result().estimate, r.exact);
        }
    }
}

TEST(ProbaMitl, RefusesWhatItCannotRun)
{
    smc_testing::SmcQuery tight(ticks, [] {
        Options o = smc_testing::statisticalOptions();
        o.epsilon = 1e-6;
        return o;
    }());
    try {
        tight.check("MITL (n == 0)");
        ADD_FAILURE() << "no overflow";
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "Overflow in the number of runs: 1.84444e+12");
    }

    // An atom that cannot be evaluated leaves the check, and the System as
    // the check found it; the query reports it as an error of the model.
    SmcQuery q(ticks);
    const auto job = q.check("MITL ((10 / (3 - n) >= 0) U[0;9] (n >= 5))");
    EXPECT_EQ(job->getResult(), JobResult::ERROR);
    ASSERT_EQ(q.model.getErrors().size(), 1u);
    EXPECT_EQ(q.model.getErrors().front().message, "Division by zero");
    // The reference clock and x, without the global time.
    EXPECT_EQ(q.checker->getCompiledSystem()->getClockCount(), 2);
}

// n becomes 1 at a time T uniform in [0, 10]; t is never reset. Alone, or
// beside tickers that move at whole times and change nothing the formulas
// read, except where next counts their transitions.
std::string flipNetwork(const std::vector<int>& tickers)
{
    std::string text =
        "clock t; int[0,1] n;\n"
        "process P() { clock x; state A { x <= 10 }, B; init A; trans A -> B { assign n = 1; }; }\n"
        "process K(const int p) { clock k; state A { k <= p }; init A;\n"
        "  trans A -> A { guard k >= p; assign k = 0; }; }\n";
    std::string system = "system P";
    for (std::size_t i = 0; i < tickers.size(); ++i) {
        const std::string name = "K" + std::to_string(i + 1);
        text += name + " = K(" + std::to_string(tickers[i]) + ");\n";
        system += ", " + name;
    }
    return text + system + ";\n";
}

// The probability that T is at most x.
double byTime(double x) { return x / 10.0; }

// Each formula over the times of the run's signal, its exact probability
// worked out from T alone, with the tickers or without.
TEST(ProbaMitl, FormulasMeanWhatTheyDoOnTheRunsSignal)
{
    const struct
    {
        const char* name;
        const char* query;
        double alone;
        // With a ticker of period 1; NaN for the same as alone.
        double ticked;
    } cases[] = {
        // A clock atom holds from inside a delay: t > 5 while n is still 0.
        {"clock atom inside until", "MITL ((true) U[0;10] (t > 5 && n == 0))", 1 - byTime(5),
         NAN},
        {"clock atom inside release", "MITL ((false) R[0;10] (t <= 7 || n == 1))", byTime(7),
         NAN},
        {"clock atom as the left operand", "MITL ((t <= 3) U[0;10] (n == 1))", byTime(3), NAN},
        {"release with a lower bound", "MITL ((false) R[2;5] (n == 1))", byTime(2), NAN},
        {"its dual", "MITL ((true) U[2;5] (n == 0))", 1 - byTime(2), NAN},
        // n == 1 before the window releases what t < 4 does not cover.
        {"release from before its window", "MITL ((n == 1) R[3;6] (t < 4))", byTime(4), NAN},
        {"window over a timed operand", "MITL ((true) U[2;4] ((false) R[0;3] (n == 1)))",
         byTime(4), NAN},
        {"nested untils", "MITL ((true) U[1;3] ((n == 0) U[2;4] (n == 1)))",
         byTime(7) - byTime(3), NAN},
        {"until inside release", "MITL ((false) R[0;2] ((true) U[0;3] (n == 1)))", byTime(3),
         NAN},
        // The first transition is P's, or a tick at 1.
        {"next", "MITL (X (n == 1))", 1, byTime(1)},
        // Before T the next transition sets n, unless a tick comes first: up
        // to 5, and a tick at 5 leaves only T before 6.
        {"next inside a window", "MITL ((true) U[0;5] ((n == 0) /\\ (X (n == 1))))", 1,
         byTime(6)},
    };
    const std::vector<std::vector<int>> networks = {{}, {1}, {1, 2, 3}};
    Options options = smc_testing::statisticalOptions();
    options.epsilon = 0.02;
    for (const auto& tickers : networks) {
        const std::string model = flipNetwork(tickers);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(tickers.size()) +
                         " tickers");
            const double exact = tickers.empty() || std::isnan(c.ticked) ? c.alone : c.ticked;
            SmcQuery q(model.c_str(), options);
            const auto job = q.check(c.query);
            EXPECT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
            EXPECT_NEAR(q.result().estimate, exact, options.epsilon);
        }
    }
}

// An until and the release of the negated operands look as far into the
// same runs (the same seed) and split them between them.
TEST(ProbaMitl, UntilAndTheReleaseOfTheNegationsSplitTheRuns)
{
    const struct
    {
        const char* until;
        const char* release;
    } pairs[] = {
        {"MITL ((n == 0) U[2;5] (t >= 3 && n == 1))",
         "MITL ((n == 1) R[2;5] (t < 3 || n == 0))"},
        {"MITL ((true) U[0;10] (t > 5 && n == 0))", "MITL ((false) R[0;10] (t <= 5 || n == 1))"},
    };
    for (const auto& tickers : std::vector<std::vector<int>>{{}, {1, 2, 3}}) {
        const std::string model = flipNetwork(tickers);
        for (const auto& p : pairs) {
            SCOPED_TRACE(std::string(p.until) + " with " + std::to_string(tickers.size()) +
                         " tickers");
            SmcQuery first(model.c_str());
            first.check(p.until);
            const double until = first.result().estimate;
            SmcQuery second(model.c_str());
            second.check(p.release);
            EXPECT_GT(until, 0.05);
            EXPECT_LT(until, 0.95);
            EXPECT_DOUBLE_EQ(until + second.result().estimate, 1.0);
        }
    }
}

} // namespace
