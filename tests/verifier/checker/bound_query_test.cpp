// Bound queries checked against the engine's own reachability queries: each
// bound a sup or inf query answers exactly is tried with E<> at the bound
// and just past it, so that a wrong value cannot pass.
#include <gtest/gtest.h>

#include <random>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../case_name.h"
#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "dbm/constraints.h"
#include "tests/verifier/checker/bound_answer.h"
#include "verifier/checker/bound_confirmation.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace bound_query_testing {

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

struct Reply
{
    int32_t result;
    std::string text; // after the heading line of a bound query
};

Reply run(const std::string& model, const std::string& query, const Options& options)
{
    ZEPH::TimedAutomataSystem system;
    const bool clean = buildSystemFromTextBuffer(model.c_str(), &system, true);
    EXPECT_TRUE(clean && !system.hasErrors()) << model;
    const ModelCheckerRef checker = new ModelChecker(&system, options, base::processPageBlocks());
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(query.c_str());
    EXPECT_EQ(builder->getProperties().size(), 1u) << query;
    if (builder->getProperties().size() != 1)
        return {-1, ""};
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    checker->check(job.get());
    const std::string text = checker->getText();
    const std::size_t heading = text.find('\n');
    return {job->getResult(), heading == std::string::npos ? "" : text.substr(heading + 1)};
}

struct BoundCase
{
    const char* name;
    const char* model;
    bool sup;
    const char* condition; // empty: none
    std::vector<std::string> expressions;
    const char* bounds;    // one line per expression
    int32_t result = JobResult::HOLDS;
    int32_t extrapolation = 0;
};

std::ostream& operator<<(std::ostream& os, const BoundCase& c) { return os << c.name; }

std::string queryOf(const BoundCase& c)
{
    std::string q = c.sup ? "sup" : "inf";
    if (*c.condition)
        q += std::string("{") + c.condition + "}";
    q += ":";
    for (std::size_t i = 0; i < c.expressions.size(); ++i)
        q += (i ? ", " : " ") + c.expressions[i];
    return q;
}

// The reachability queries that hold (first) and fail (second) exactly when
// the line is the right bound of the expression; a query of the empty
// string is not asked.
struct Probe
{
    std::string holds;
    std::string fails;
};

Probe probesOf(const BoundCase& c, const std::string& e, const std::string& line)
{
    const std::string where = std::string("E<> (") + (*c.condition ? c.condition : "true") + ") && ";
    const std::string rest = line.substr(e.size() + 1);
    if (rest == "???")
        return {"", std::string("E<> ") + (*c.condition ? c.condition : "true")};
    if (rest == "< inf")
        return {where + e + " > 1000", ""};
    std::istringstream in(rest);
    std::string op;
    int64_t v = 0;
    in >> op >> v;
    const std::string n = std::to_string(v);
    if (op == "<=")
        return {where + e + " >= " + n, where + e + " > " + n};
    if (op == "<")
        return {where + e + " > " + std::to_string(v - 1), where + e + " >= " + n};
    if (op == ">=")
        return {where + e + " <= " + n, where + e + " < " + n};
    if (op == ">")
        return {where + e + " < " + std::to_string(v + 1), where + e + " <= " + n};
    ADD_FAILURE() << "no bound in " << line;
    return {};
}

// x and y are equal for ever: a condition on one bounds the other.
const char* const equalClocks = "clock x, y;\nprocess P() { state A; init A; }\nsystem P;\n";
// y follows x, which B's invariant bounds; nothing compares y.
const char* const observer = "clock x, y;\n"
                             "process P() { state A, B { x < 5 }; init A; trans A -> B { }; }\n"
                             "system P;\n";
// x0 is never reset and nothing bounds a delay; P1 enters L1 at x1 == 1.
const char* const unboundedDelays = "clock x0, x1;\n"
                                    "process P0() { state L0, L1; init L0; }\n"
                                    "process P1() { state L0, L1; init L0;\n"
                                    "  trans L0 -> L1 { guard x1 == 1; assign x1 = 0; }, L1 -> L0 { }; }\n"
                                    "system P0, P1;\n";
const char* const twoLoops = "clock x, y, z;\nint[0,3] v;\n"
                             "process P() { state L; init L;\n"
                             "  trans L -> L { guard y >= 2 && x < 3; }, L -> L { guard z == 3; assign z = 0; }; }\n"
                             "system P;\n";
// x is never reset and grows while B resets z; Q's diagonal guard compares
// y and x.
const char* const diagonal = "clock x, y, z;\n"
                             "process P() { state A { y < 7 }, B { z < 3 }; init A;\n"
                             "  trans A -> B { }, B -> B { assign z = 0; }; }\n"
                             "process Q() { state C; init C; trans C -> C { guard y - x < 0; }; }\n"
                             "system P, Q;\n";
// y is never reset; Q keeps x at most 4 and P needs x >= 1 to move.
const char* const neverReset = "clock x, y;\n"
                               "process P() { state A, B, C; init A;\n"
                               "  trans A -> B { guard x >= 1; }, B -> A { }; }\n"
                               "process Q() { state C { x <= 4 }; init C; trans C -> C { assign x = 0; }; }\n"
                               "system P, Q;\n";
// Three stations go round in one to four time units; t is reset by none of
// them, w by the last station only. N counts six rounds of two time units,
// then stops time in E.
const char* const stations = "clock t, w;\nint[0,6] n;\n"
                             "process S(const int last) { clock c; state A { c <= 3 }, B { c <= 1 }; init A;\n"
                             "  trans A -> B { guard c >= 1; assign c = 0; },\n"
                             "        B -> A { guard last == 1; assign c = 0, w = 0; },\n"
                             "        B -> A { guard last == 0; assign c = 0; }; }\n"
                             "process N() { clock d; state A { d <= 2 }, E { d <= 0 }; init A;\n"
                             "  trans A -> A { guard d >= 2 && n < 6; assign d = 0, n = n + 1; },\n"
                             "        A -> E { guard n == 6; }; }\n"
                             "S0 = S(0); S1 = S(0); S2 = S(1);\n"
                             "system S0, S1, S2, N;\n";

// x - y >= 0 guards the way into B, where time passes for ever; in A, x
// grows by rounds.
const char* const diagonalInto = "clock x, y, z;\n"
                                 "process P() { state A { z <= 3 }, B; init A;\n"
                                 "  trans A -> A { guard z >= 1; assign z = 0; },\n"
                                 "        A -> B { guard x - y >= 0 && x <= 300; }; }\n"
                                 "system P;\n";
// x grows for ever by rounds of one to two time units.
const char* const rounds = "clock x, y;\n"
                           "process P() { state A { y <= 2 }, B; init A;\n"
                           "  trans A -> A { guard y >= 1; assign y = 0; }, A -> B { guard x <= 3; }; }\n"
                           "system P;\n";
// Four rounds of P beside two pairs of clocks, and a process R whose one
// clock keeps it going round: R is bound to reset z before it reaches 2,
// so that its edge to B, which would write k out of its range, is never
// taken.
const char* const roundsBesideAGuardedFault =
    "clock x, y, z0, w0, z1, w1, z;\nint[0,4] n;\n"
    "process P() { state A { y <= 2 }, B; init A;\n"
    "  trans A -> A { guard y >= 1 && n < 4; assign y = 0, n = n + 1; }, A -> B { guard n == 4; }; }\n"
    "process Q0() { state Q { z0 <= 2 }; init Q; trans Q -> Q { guard z0 >= 1; assign z0 = 0, w0 = 0; }; }\n"
    "process Q1() { state Q { z1 <= 3 }; init Q; trans Q -> Q { guard z1 >= 1; assign z1 = 0, w1 = 0; }; }\n"
    "process R() { int[0,0] k; state A { z <= 2 }, B; init A;\n"
    "  trans A -> A { guard z >= 1; assign z = 0; }, A -> B { guard z > 5; assign k = 1; }; }\n"
    "system P, Q0, Q1, R;\n";

// The same rounds, but T never lets time pass beyond 5: the rounds end
// there, though nothing P reads says so.
const char* const roundsBesideATimeLock =
    "clock x, y, z0, w0, z1, w1, z;\nint[0,20] n;\n"
    "process P() { state A { y <= 2 }, B; init A;\n"
    "  trans A -> A { guard y >= 1 && n < 20; assign y = 0, n = n + 1; }, A -> B { guard n == 20; }; }\n"
    "process Q0() { state Q { z0 <= 2 }; init Q; trans Q -> Q { guard z0 >= 1; assign z0 = 0, w0 = 0; }; }\n"
    "process Q1() { state Q { z1 <= 3 }; init Q; trans Q -> Q { guard z1 >= 1; assign z1 = 0, w1 = 0; }; }\n"
    "process T() { state S { z <= 5 }; init S; }\n"
    "system P, Q0, Q1, T;\n";

const BoundCase boundCases[] = {
    {"ClockConditionNarrowsTheZone", equalClocks, true, "y < 3", {"x"}, "x < 3\n"},
    {"ClockConditionNarrowsTheZoneInf", equalClocks, false, "y > 3", {"x"}, "x > 3\n"},
    {"DiagonalConditionNeverMet", equalClocks, true, "x - y > 0", {"x"}, "x ???\n"},
    {"DiagonalConditionNeverMetInf", equalClocks, false, "x - y > 0", {"x"}, "x ???\n"},
    {"ObserverClock", observer, true, "P.B", {"y"}, "y < 5\n"},
    {"ObserverClockBesideItsBound", observer, true, "P.B", {"y", "x"}, "y < 5\nx < 5\n"},
    {"ObserverClockInA", observer, true, "P.A", {"y"}, "y < inf\n"},
    {"UnboundedDelays", unboundedDelays, false, "P1.L1", {"x0"}, "x0 >= 1\n"},
    {"UnboundedDelaysNeverMet", unboundedDelays, false, "P0.L1", {"x0"}, "x0 ???\n"},
    {"UnboundedDelaysSup", unboundedDelays, true, "P1.L1", {"x0", "x1"}, "x0 < inf\nx1 < inf\n"},
    {"SeveralExpressions", twoLoops, true, "", {"x", "v"}, "x < inf\nv <= 0\n", JobResult::HOLDS, 2},
    {"SeveralExpressionsInf", twoLoops, false, "z >= 1", {"x", "z"}, "x >= 1\nz >= 1\n", JobResult::HOLDS,
     2},
    {"DiagonalGuardBounded", diagonal, true, "P.B", {"z"}, "z < 3\n"},
    {"DiagonalGuardGrowing", diagonal, true, "", {"x", "z"}, "x < inf\nz < 7\n", JobResult::MAY_HOLD},
    {"DiagonalGuardInf", diagonal, false, "P.B", {"x", "y"}, "x >= 0\ny >= 0\n"},
    {"NeverResetGrowing", neverReset, true, "", {"y"}, "y < inf\n"},
    {"NeverResetBoundBeside", neverReset, true, "P.B", {"x"}, "x <= 4\n"},
    {"UnreachableCondition", neverReset, false, "P.C", {"x"}, "x ???\n"},
    {"UnreachableConditionSup", neverReset, true, "P.C", {"y", "x"}, "y ???\nx ???\n"},
    {"CountedRounds", stations, true, "N.E", {"N.d"}, "N.d <= 0\n"},
    {"CountedRoundsInf", stations, false, "N.E", {"t"}, "t >= 12\n"},
    {"CountedRoundsBeyondTheConstants", stations, true, "N.E", {"t"}, "t <= 12\n"},
    {"ResetByOneStation", stations, true, "S2.B", {"w", "S0.c"}, "w <= 4\nS0.c <= 3\n"},
    {"ResetByOneStationInf", stations, false, "S2.A && S0.B", {"w", "n"}, "w >= 0\nn >= 0\n"},
    {"ExtrapolationLocal", stations, true, "n == 3", {"t", "n"}, "t <= 8\nn <= 3\n", JobResult::HOLDS, 3},
    {"ExtrapolationDifference", stations, true, "n == 3", {"t"}, "t <= 8\n", JobResult::HOLDS, 2},
    {"DelayForEverBesideADiagonal", diagonalInto, true, "P.B", {"x"}, "x < inf\n"},
    {"GrowingByRoundsBesideADiagonal", diagonalInto, true, "P.A", {"x"}, "x < inf\n", JobResult::MAY_HOLD},
    // y <= 2 holds in every state of the rounds that grow x.
    {"GrowingByRoundsWhereAClockHolds", rounds, true, "y <= 2", {"x"}, "x < inf\n"},
    // A search without the clocks of processes that do not bear on the
    // bound takes R's edge that writes k out of its range, which the model
    // never takes; the bound is the model's, not an error.
    {"FaultOnlyWithoutAClock", roundsBesideAGuardedFault, true, "P.A", {"x"}, "x <= 10\n"},
    // Without T's clock time passes for ever and x reaches 10 in A, which
    // no state of the model shows: T ends time at 5.
    {"TimeLockWithoutAClock", roundsBesideATimeLock, true, "P.A", {"x", "n"}, "x <= 5\nn <= 5\n"},
    {"TimeLockWithoutAClockInf", roundsBesideATimeLock, false, "P.B", {"x"}, "x ???\n"},
};

// Every bound of the reply tried with reachability queries at and past it,
// under the given options' extrapolation.
void expectConfirmedByReachability(const BoundCase& c, const std::string& text, int32_t result)
{
    Options options;
    options.extrapolation = Extrapolation(c.extrapolation);
    std::istringstream lines(text);
    std::string line;
    for (const std::string& e : c.expressions) {
        ASSERT_TRUE(std::getline(lines, line));
        const Probe probe = probesOf(c, e, line);
        SCOPED_TRACE(line);
        if (!probe.holds.empty()) {
            EXPECT_EQ(run(c.model, probe.holds, options).result, JobResult::HOLDS) << probe.holds;
        }
        // An approximate bound is only known to be reached.
        if (!probe.fails.empty() && result == JobResult::HOLDS) {
            EXPECT_EQ(run(c.model, probe.fails, options).result, JobResult::DOES_NOT_HOLD) << probe.fails;
        }
    }
}

class BoundAgainstReachability : public ::testing::TestWithParam<BoundCase>
{
};

// The same letter and bounds in every order and both exact representations,
// and every exact bound confirmed by reachability at and past it.
TEST_P(BoundAgainstReachability, AnswersTheExactBoundInEveryOrder)
{
    const BoundCase& c = GetParam();
    const std::string query = queryOf(c);
    for (int32_t representation : {0, 1}) {
        for (int32_t order : {0, 1, 2}) {
            SCOPED_TRACE(query + ", representation " + std::to_string(representation) + ", order " +
                         std::to_string(order));
            Options options;
            options.representation = Representation(representation);
            options.order = SearchOrder(order);
            options.extrapolation = Extrapolation(c.extrapolation);
            const Reply answer = run(c.model, query, options);
            EXPECT_EQ(answer.result, c.result);
            EXPECT_EQ(answer.text, c.bounds);
        }
    }
    expectConfirmedByReachability(c, c.bounds, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundAgainstReachability, ::testing::ValuesIn(boundCases),
                         korven_test::namedBy(&BoundCase::name));

// Shapes that answered T with a wrong bound, ran without end, or said a
// condition is never met where it is: the engine's own reachability
// queries answer each of them right.
// y > 3 bounds y from below before the condition bounds it from above; x
// follows y.
const char* const guardThenCondition = "clock x, y;\n"
                                       "process P() { state A, B; init A; trans A -> B { guard y > 3; }; }\n"
                                       "system P;\n";
const char* const loopGuardedFromBelow = "clock x, y;\n"
                                         "process P() { state L; init L; trans L -> L { guard x >= 2; }; }\n"
                                         "system P;\n";
// y follows x until x is reset on leaving A, whose invariant bounds x.
const char* const resetLeavingA = "clock x, y;\n"
                                  "process P() { state A { x <= 5 }, B; init A; trans A -> B { assign x = 0; }; }\n"
                                  "system P;\n";
// B is entered only while y <= 2: y bounds x there.
const char* const boundByAnotherClock = "clock x, y;\n"
                                        "process P() { state A, B { y <= 2 }; init A;\n"
                                        "  trans A -> B { }, B -> A { guard y >= 2; }; }\n"
                                        "system P;\n";
// C is entered while y < 3; the urgent channel then resets x and y at once.
const char* const urgentReset = "clock x, y;\nurgent chan u;\n"
                                "process P() { state A, B, C; init A;\n"
                                "  trans A -> B { }, B -> C { guard y < 3; }, C -> A { sync u?; assign y = 0; }; }\n"
                                "process Q() { state S; init S; trans S -> S { sync u!; assign x = 0; }; }\n"
                                "system P, Q;\n";
const char* const invariantOnAnother = "clock x, y;\n"
                                       "process P() { state A, B { x < 5 }; init A; trans A -> B { }; }\n"
                                       "system P;\n";
// x2 is reset on entering L2, then every round; x3 grows by those rounds.
const char* const roundsBeside = "clock x2, x3;\n"
                                 "process P0() { state L0, L1, L2 { x2 < 3 }; init L0;\n"
                                 "  trans L0 -> L1 { guard x2 > 1; }, L1 -> L2 { assign x2 = 0; },\n"
                                 "        L2 -> L2 { guard x2 >= 1; assign x2 = 0; }; }\n"
                                 "system P0;\n";
// The search once ran for a minute and took 700 MB here.
const char* const hang = "clock x, y, z;\n"
                         "process P() { state A, B; init A;\n"
                         "  trans A -> B { }, B -> A { guard y >= 3; }, B -> A { guard z > 1 && y < 4; assign y = 0; }; }\n"
                         "system P;\n";
// B is committed and entered at z == 5, where x takes y's value, 5.
const char* const copied = "clock x, y, z;\n"
                           "process P() { state A { z <= 5 }, B, C; commit B; init A;\n"
                           "  trans A -> B { guard z >= 5; assign x = y; }, B -> C { }; }\n"
                           "system P;\n";

// The round resets x as well: x follows y.
const char* const roundsResetting = "clock x, y;\n"
                                    "process P() { state A { y <= 2 }, B; init A;\n"
                                    "  trans A -> A { guard y >= 1; assign y = 0, x = 0; }, A -> B { guard x <= 3; }; }\n"
                                    "system P;\n";
// Rounds that take no time, and x bounded by A's invariant.
const char* const zenoRounds = "clock x, y;\n"
                               "process P() { state A { x <= 5 }, B; init A;\n"
                               "  trans A -> A { assign y = 0; }, A -> B { guard y >= 1; }; }\n"
                               "system P;\n";
// The round resets y without a guard: it may go round without time passing.
const char* const zenoUnbounded = "clock x, y;\n"
                                  "process P() { state A { y <= 2 }, B; init A;\n"
                                  "  trans A -> A { assign y = 0; }, A -> B { guard x <= 3; }; }\n"
                                  "system P;\n";
// Fischer's protocol for three processes, each at most 3 time units in its
// critical section; t is reset by none.
const char* const fischerObserver =
    "clock t;\nint[0,3] id;\n"
    "process P(const int[1,3] pid) { clock x; state A, req { x <= 2 }, wait, cs { x <= 3 }; init A;\n"
    "  trans A -> req { guard id == 0; assign x = 0; },\n"
    "        req -> wait { guard x <= 2; assign x = 0, id = pid; },\n"
    "        wait -> req { guard id == 0; assign x = 0; },\n"
    "        wait -> cs { guard x > 2 && id == pid; },\n"
    "        cs -> A { assign id = 0; }; }\n"
    "P1 = P(1); P2 = P(2); P3 = P(3);\n"
    "system P1, P2, P3;\n";
// Three trains and a gate that lets one cross at a time; t is reset by none.
const char* const gateObserver =
    "clock t;\nchan appr, leave;\n"
    "process T() { clock x; state Safe, Appr { x <= 20 }, Cross { x <= 5 }; init Safe;\n"
    "  trans Safe -> Appr { sync appr!; assign x = 0; },\n"
    "        Appr -> Cross { guard x >= 10; assign x = 0; },\n"
    "        Cross -> Safe { guard x >= 3; sync leave!; }; }\n"
    "process Gate() { state Free, Occ; init Free;\n"
    "  trans Free -> Occ { sync appr?; }, Occ -> Free { sync leave?; }; }\n"
    "T1 = T(); T2 = T(); T3 = T();\n"
    "system T1, T2, T3, Gate;\n";

// k counts fifty rounds of a time unit each, then c reaches 1 with no way
// on: time stops at 51. A search compares states without their meta cells,
// yet the rounds end all the same.
const char* const metaGuard = "clock x, c;\nmeta int k;\n"
                              "process P() { state A { c <= 1 }; init A;\n"
                              "  trans A -> A { guard c == 1 && k < 50; assign c = 0, k++; }; }\n"
                              "system P;\n";
// The same count ended by the invariant the round would leave behind.
const char* const metaInvariant = "clock x, c;\nmeta int k;\n"
                                  "process P() { state A { c <= 1 && k <= 50 }; init A;\n"
                                  "  trans A -> A { guard c == 1; assign c = 0, k++; }; }\n"
                                  "system P;\n";
// Three processes share the fifty rounds, three a time unit: at 17 the
// third finds none left.
const char* const metaShared = "clock x;\nmeta int k;\n"
                               "process P() { clock c; state A { c <= 1 }; init A;\n"
                               "  trans A -> A { guard c == 1 && k < 50; assign c = 0, k++; }; }\n"
                               "P0 = P(); P1 = P(); P2 = P();\n"
                               "system P0, P1, P2;\n";
// A meta count that comes round again every fourth round.
const char* const metaModulo = "clock x, c;\nmeta int k;\n"
                               "process P() { state A { c <= 1 }; init A;\n"
                               "  trans A -> A { guard c == 1; assign c = 0, k = (k + 1) % 4; }; }\n"
                               "system P;\n";

const BoundCase reproducerCases[] = {
    {"ConditionAfterAGuard", guardThenCondition, true, "y < 10", {"x"}, "x < 10\n"},
    {"ConditionOnTheLoopClock", loopGuardedFromBelow, true, "x <= 3", {"y"}, "y <= 3\n"},
    {"ConditionAfterAReset", resetLeavingA, true, "x < 1", {"y"}, "y < 6\n"},
    {"LocationBoundByAnotherClock", boundByAnotherClock, true, "P.B", {"x"}, "x <= 2\n"},
    {"LocationBoundByAnotherClockInf", boundByAnotherClock, false, "P.B", {"x"}, "x >= 0\n"},
    {"UrgentReset", urgentReset, true, "P.C", {"x"}, "x < 3\n"},
    {"InvariantOnAnotherClock", invariantOnAnother, true, "P.B", {"y"}, "y < 5\n"},
    {"InvariantOnAnotherClockInf", invariantOnAnother, false, "P.B", {"y"}, "y >= 0\n"},
    {"FiniteBesideGrowing", roundsBeside, true, "P0.L2", {"x3", "x2"}, "x3 < inf\nx2 < 3\n"},
    {"FiniteAlone", roundsBeside, true, "P0.L2", {"x2"}, "x2 < 3\n"},
    {"ConditionNeverMet", roundsBeside, true, "P0.L1 && x2 <= 1", {"x2"}, "x2 ???\n"},
    {"ConditionNeverMetInf", roundsBeside, false, "P0.L1 && x2 <= 1", {"x2"}, "x2 ???\n"},
    {"ClockCopy", copied, true, "P.B", {"x"}, "x <= 5\n"},
    {"ClockCopyInf", copied, false, "P.B", {"x"}, "x >= 5\n"},
    {"EndsAtOnce", hang, true, "x < 5", {"z"}, "z < 5\n"},
    {"EndsAtOnceInf", hang, false, "P.A && y > 3", {"z"}, "z > 3\n"},
    // No state proves growth by rounds; their cycle does.
    {"GrowingByRounds", rounds, true, "P.A", {"x"}, "x < inf\n"},
    {"GrowingByRoundsBeside", rounds, true, "P.A", {"x", "y"}, "x < inf\ny <= 2\n"},
    {"GrowingByRoundsBoundedByTheCondition", rounds, true, "P.A && x < 5", {"x"}, "x < 5\n"},
    // The rounds also reset x, or need no time, or x is bounded all along.
    {"RoundsThatResetTheClock", roundsResetting, true, "P.A", {"x"}, "x <= 2\n"},
    {"ZenoRoundsUnderABound", zenoRounds, true, "P.A", {"x"}, "x <= 5\n"},
    // y < 1 holds after each reset, but not in the whole zone of any state
    // of the cycle: the sup at infinity is sound, not proven.
    {"GrowingByRoundsWhereTheConditionComesAndGoes", rounds, true, "y < 1", {"x"}, "x < inf\n",
     JobResult::MAY_HOLD},
    // A rounds of resets that need no time proves nothing.
    {"ZenoRounds", zenoUnbounded, true, "P.A", {"x"}, "x < inf\n", JobResult::MAY_HOLD},
    // Networks: a clock nobody resets grows by the rounds of the others.
    {"FischerObserver", fischerObserver, true, "P1.cs", {"t"}, "t < inf\n"},
    {"FischerObserverBeside", fischerObserver, true, "P2.cs", {"t", "P2.x"}, "t < inf\nP2.x <= 3\n"},
    {"FischerClockInCriticalSection", fischerObserver, true, "P1.cs", {"P1.x"}, "P1.x <= 3\n"},
    {"GateObserver", gateObserver, true, "Gate.Occ", {"t"}, "t < inf\n"},
    {"GateCrossingTrain", gateObserver, true, "T1.Cross", {"T1.x", "t"}, "T1.x <= 5\nt < inf\n"},
    // Rounds that differ only in a meta count are not one round again.
    {"MetaCountInAGuard", metaGuard, true, "P.A", {"x"}, "x <= 51\n"},
    {"MetaCountInAnInvariant", metaInvariant, true, "P.A", {"x"}, "x <= 51\n"},
    {"MetaCountShared", metaShared, true, "", {"x", "P1.c"}, "x <= 17\nP1.c <= 1\n"},
    {"MetaCountComingRound", metaModulo, true, "P.A", {"x"}, "x < inf\n"},
};

class BoundUnderEveryExtrapolation : public ::testing::TestWithParam<BoundCase>
{
};

// One letter and one reply under every order, exact representation and
// extrapolation (none included), each bound confirmed by reachability.
TEST_P(BoundUnderEveryExtrapolation, AnswersTheExactBoundEverywhere)
{
    const BoundCase& c = GetParam();
    const std::string query = queryOf(c);
    for (int32_t extrapolation : {0, 1, 2, 4}) {
        for (int32_t representation : {0, 1}) {
            for (int32_t order : {0, 1, 2}) {
                SCOPED_TRACE(query + ", representation " + std::to_string(representation) + ", order " +
                             std::to_string(order) + ", extrapolation " + std::to_string(extrapolation));
                Options options;
                options.representation = Representation(representation);
                options.order = SearchOrder(order);
                options.extrapolation = Extrapolation(extrapolation);
                const Reply answer = run(c.model, query, options);
                EXPECT_EQ(answer.result, c.result);
                EXPECT_EQ(answer.text, c.bounds);
            }
        }
    }
    expectConfirmedByReachability(c, c.bounds, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundUnderEveryExtrapolation, ::testing::ValuesIn(reproducerCases),
                         korven_test::namedBy(&BoundCase::name));

// A proof of growth must pass a query past every constant of the model,
// the integers' too: past the clocks' alone (8 here) the fifty rounds of
// metaGuard would pass for growth.
TEST(BoundRefutation, ReachesPastTheIntegersOfTheModel)
{
    ZEPH::TimedAutomataSystem system;
    ASSERT_TRUE(buildSystemFromTextBuffer(metaGuard, &system, true) && !system.hasErrors());
    const ModelCheckerRef checker = new ModelChecker(&system, Options(), base::processPageBlocks());
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse("sup{P.A}: x");
    ASSERT_EQ(builder->getProperties().size(), 1u);
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    checker->check(job.get());
    // Told that x grows for ever, the check refutes it and finds the bound.
    BoundRecord records[] = {{dbm::INF, dbm::INF, true}};
    const std::vector<BoundRecord> ranges(records, records + 1);
    const std::vector<uint8_t> grown = {1};
    StopToken stop;
    BoundQueries queries(&system, Options(), base::processPageBlocks());
    BoundConfirmation confirmation(queries, stop, *job, records, ranges, grown, 1, {-1}, 0);
    EXPECT_TRUE(confirmation.run());
    EXPECT_EQ(records[0].lower, dbm::boundLE(51));
}

// Stops a check at its state `at`, counted from 1, as the engine does when
// its client goes.
class StoppingJob : public AbstractJob
{
public:
    StoppingJob(const PropertyRecord& property, StopToken& stop) : AbstractJob(property), stop_(stop) {}
    void tick() override
    {
        if (++ticks == at)
            stop_.request();
    }
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
    int64_t at = -1;
    int64_t ticks = 0;

private:
    StopToken& stop_;
};

// The queries that confirm a bound are the check's work: their states are
// its progress, and its stop ends them at once, leaving the bound unsettled,
// never a wrong one. metaGuard's growth is refuted and its bound 51 found by
// some thousands of states of queries.
TEST(BoundConfirmationStop, EndsTheQueriesAtTheChecksStop)
{
    ZEPH::TimedAutomataSystem system;
    ASSERT_TRUE(buildSystemFromTextBuffer(metaGuard, &system, true) && !system.hasErrors());
    const ModelCheckerRef checker = new ModelChecker(&system, Options(), base::processPageBlocks());
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse("sup{P.A}: x");
    ASSERT_EQ(builder->getProperties().size(), 1u);
    const PropertyRecord property = builder->getProperties().front();
    const std::vector<BoundRecord> grownForEver = {{dbm::INF, dbm::INF, true}};
    const std::vector<uint8_t> grown = {1};
    Options options;
    options.progressEnabled = true;
    // Stopped at state `at` (never for -1): the states the queries took.
    auto confirm = [&](int64_t at, BoundRecord& record) {
        StopToken stop;
        const base::ObjectRef<StoppingJob> job = new StoppingJob(property, stop);
        checker->check(job.get());
        job->ticks = 0;
        job->at = at;
        record = grownForEver.front();
        BoundQueries queries(&system, options, base::processPageBlocks());
        BoundConfirmation confirmation(queries, stop, *job, &record, grownForEver, grown, 1, {-1}, 0);
        EXPECT_EQ(confirmation.run(), at < 0);
        return job->ticks;
    };
    BoundRecord record{};
    const int64_t whole = confirm(-1, record);
    EXPECT_EQ(record.lower, dbm::boundLE(51));
    for (const int64_t at : {int64_t(1), whole / 2}) {
        SCOPED_TRACE("stopped at state " + std::to_string(at) + " of " + std::to_string(whole));
        EXPECT_EQ(confirm(at, record), at);
        EXPECT_EQ(record.lower, dbm::INF);
    }
}

// Three messages sent, received and delivered; a hash of two bits misses
// most states.
const char* const messages = "clock x;\nint[0,3] sent, rc, delivered;\nchan msg;\n"
                             "process S() { state A { x <= 2 }; init A;\n"
                             "  trans A -> A { guard sent < 3 && x >= 1; sync msg!; assign sent = sent + 1, x = 0; }; }\n"
                             "process R() { clock y; state A, B { y <= 1 }; init A;\n"
                             "  trans A -> B { sync msg?; assign rc = rc + 1, y = 0; },\n"
                             "        B -> A { guard delivered < 3; assign delivered = delivered + 1; }; }\n"
                             "system S, R;\n";

// What bit-state hashing misses cannot lower a sup or hide a condition:
// the exact queries put the bounds right.
TEST(BoundUnderBitState, AnswersWhatTheHashMissed)
{
    const BoundCase cases[] = {
        {"Sup", messages, true, "", {"delivered", "rc", "sent"}, "delivered <= 3\nrc <= 3\nsent <= 3\n"},
        {"Inf", messages, false, "delivered == 3", {"R.y"}, "R.y >= 0\n"},
    };
    for (const BoundCase& c : cases) {
        for (int32_t hashsize : {1, 5}) {
            SCOPED_TRACE(std::string(c.name) + ", hashsize " + std::to_string(hashsize));
            Options options;
            options.representation = Representation::underApproximation;
            options.hashsize = hashsize;
            const Reply answer = run(c.model, queryOf(c), options);
            EXPECT_EQ(answer.result, JobResult::HOLDS);
            EXPECT_EQ(answer.text, c.bounds);
        }
        expectConfirmedByReachability(c, c.bounds, JobResult::HOLDS);
    }
}

// n reaches the top of its range in the second state, where a search for
// its sup could stop; the third step takes it out of range.
const char* const outOfRange = "int[0,1] n;\n"
                               "process P() { state A; init A; trans A -> A { assign n++; }; }\n"
                               "process Q() { clock x; state A { x <= 3 }; init A; trans A -> A { guard x >= 1; assign x = 0; }; }\n"
                               "system P, Q;\n";

// A bound query meets the model's errors as a safety check does: E, not a
// bound of the states it saw before the error.
TEST(BoundMeetsModelErrors, AnswersEAsASafetyCheckDoes)
{
    for (const char* query : {"sup: n", "inf: n", "sup{P.A}: n, Q.x", "inf{n == 1}: Q.x", "A[] n <= 1"}) {
        for (int32_t order : {0, 1, 2}) {
            SCOPED_TRACE(std::string(query) + ", order " + std::to_string(order));
            Options options;
            options.order = SearchOrder(order);
            EXPECT_EQ(run(outOfRange, query, options).result, JobResult::ERROR);
        }
    }
}

} // namespace bound_query_testing

namespace bound_query_testing {

struct FamilyCase
{
    const char* name;
    std::string model;
    const char* sup;
    int32_t order;
    int64_t safety;  // states A[] true explores
    int64_t bound;   // states the sup query's searches and queries explore
    const char* bounds;
};

std::ostream& operator<<(std::ostream& os, const FamilyCase& c) { return os << c.name; }

const FamilyCase familyCases[] = {
    {"Fischer7", bench_support::fischer(7), "sup{P(1).req}: P(1).x", 0, 11951, 11952, "P[1].x <= 2\n"},
    {"CriticalRegion3", bench_support::criticalRegion(3), "sup{prodcell(1).critical}: prodcell(1).x", 0,
     398, 413, "prodcell[1].x <= 5\n"},
    {"CsmaCd6DepthFirst", bench_support::csma(6), "sup{Station(1).start}: Station(1).x", 1, 861, 769,
     "Station[1].x <= 808\n"},
    {"TrainGate5", bench_support::trainGate(5), "sup{Train(1).Appr}: Train(1).x", 0, 751, 912,
     "Train[1].x <= 20\n"},
};

class BoundOnFamilies : public ::testing::TestWithParam<FamilyCase>
{
};

// A bound that stays below the asked clock's constant costs one search
// over the same abstraction as the safety check, give or take the constant,
// breadth first whatever the order asked for, and the queries that confirm
// it, which stop at their witnesses.
TEST_P(BoundOnFamilies, ExploresAboutWhatTheSafetyCheckExplores)
{
    const FamilyCase& c = GetParam();
    const korven_test::BoundAnswer safety = korven_test::answerBoundQuery(c.model, "A[] true", c.order);
    EXPECT_EQ(safety.explored, c.safety);
    EXPECT_EQ(safety.result, JobResult::HOLDS);
    const korven_test::BoundAnswer bound = korven_test::answerBoundQuery(c.model, c.sup, c.order);
    EXPECT_EQ(bound.explored, c.bound);
    EXPECT_LE(bound.explored, 3 * c.safety);
    EXPECT_EQ(bound.result, JobResult::HOLDS);
    EXPECT_EQ(bound.bounds, c.bounds);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundOnFamilies, ::testing::ValuesIn(familyCases),
                         korven_test::namedBy(&FamilyCase::name));

// Train 0 waits in Safe, its clock never reset, while the others go round
// the gate, each round taking time: the gate is occupied again and again
// for ever, which no single state shows, as crossing takes at most 5.
TEST(BoundGrowthOnFamilies, ProvenByTheRoundsOfTheOtherProcesses)
{
    for (int32_t trains : {3, 5}) {
        const std::string model = bench_support::trainGate(trains);
        for (int32_t order : {0, 1}) {
            SCOPED_TRACE(std::to_string(trains) + " trains, order " + std::to_string(order));
            const korven_test::BoundAnswer safety = korven_test::answerBoundQuery(model, "A[] true", order);
            const korven_test::BoundAnswer bound =
                korven_test::answerBoundQuery(model, "sup{Gate.Occ && Train(0).Safe}: Train(0).x", order);
            EXPECT_EQ(bound.result, JobResult::HOLDS);
            EXPECT_EQ(bound.bounds, "Train[0].x < inf\n");
            EXPECT_LE(bound.explored, 12 * safety.explored) << "A[] true explored " << safety.explored;
        }
    }
}

// A sup at infinity proven on the search that found it: P(1) waits in
// Fischer's protocol with no invariant where no other process is bound to
// act, and in the critical region a tester that never moves sees its clock
// grow by the arbiter's rounds alone, every state bounding time. Neither
// needs a search of its own for the proof.
TEST(BoundGrowthOnFamilies, ProvenOnTheSearchThatFoundIt)
{
    struct Case
    {
        const char* name;
        std::string model;
        const char* sup;
        const char* bounds;
    };
    const Case cases[] = {
        {"Fischer7", bench_support::fischer(7), "sup{P(1).wait}: P(1).x", "P[1].x < inf\n"},
        {"Fischer7TwoClocks", bench_support::fischer(7), "sup{P(1).wait}: P(1).x, P(2).x",
         "P[1].x < inf\nP[2].x < inf\n"},
        {"CriticalRegion4", bench_support::criticalRegion(4), "sup: tester(0).t", "tester[0].t < inf\n"},
        {"CriticalRegion4BesideABound", bench_support::criticalRegion(4),
         "sup{prodcell(1).ready}: tester(0).t, prodcell(1).x", "tester[0].t < inf\nprodcell[1].x <= 2\n"},
    };
    for (const Case& c : cases) {
        for (int32_t order : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", order " + std::to_string(order));
            const korven_test::BoundAnswer safety = korven_test::answerBoundQuery(c.model, "A[] true", order);
            const korven_test::BoundAnswer bound = korven_test::answerBoundQuery(c.model, c.sup, order);
            EXPECT_EQ(bound.result, JobResult::HOLDS);
            EXPECT_EQ(bound.bounds, c.bounds);
            EXPECT_LE(bound.explored, 3 * safety.explored) << "A[] true explored " << safety.explored;
        }
    }
}

} // namespace bound_query_testing

namespace bound_query_testing {

// A counter that steps once a time unit up to k - 1, then leaves A for B:
// the model grows with k, the bounds at n == 5 do not. Nothing compares
// now, so the bound search abstracts it from 1 on.
std::string counter(int32_t k)
{
    return "const int K = " + std::to_string(k) +
           ";\nint[0,K] n;\nclock now;\n"
           "process P() { clock x; state A { x <= 1 }, B; init A;\n"
           "  trans A -> A { guard x >= 1 && n < K - 1; assign x = 0, n++; },\n"
           "        A -> B { guard n == K - 1; }; }\n"
           "system P;\n";
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
// The largest counter in one order only: every order searches a bound
// breadth first.
constexpr int32_t largestInEveryOrder = 10000;
#else
constexpr int32_t largestInEveryOrder = 100000;
#endif

// The exact queries settle both bounds within a few searches of the model,
// whatever its size: the answer is T in every order.
TEST(BoundOnLongCounters, AnswersTWhateverTheModelsSize)
{
    for (int32_t k : {100, 1000, 10000, 100000}) {
        const std::string model = counter(k);
        for (int32_t order : {0, 1, 2}) {
            if (k > largestInEveryOrder && order > 0)
                continue;
            SCOPED_TRACE("K = " + std::to_string(k) + ", order " + std::to_string(order));
            Options options;
            options.order = SearchOrder(order);
            const Reply inf = run(model, "inf{n == 5}: now", options);
            EXPECT_EQ(inf.result, JobResult::HOLDS);
            EXPECT_EQ(inf.text, "now >= 5\n");
            const Reply sup = run(model, "sup{n == 5}: now", options);
            EXPECT_EQ(sup.result, JobResult::HOLDS);
            EXPECT_EQ(sup.text, "now <= 6\n");
        }
    }
}

// Three stations beside a counter of 20 rounds of two time units each: t
// is reset by none and compared with nothing; each query that settles its
// bound explores more states than a few thousand.
const char* const longStations = "clock t;\nint[0,20] n;\n"
                                 "process S(const int last) { clock c; state A { c <= 3 }, B { c <= 1 }; init A;\n"
                                 "  trans A -> B { guard c >= 1; assign c = 0; },\n"
                                 "        B -> A { guard last == 1; assign c = 0; },\n"
                                 "        B -> A { guard last == 0; assign c = 0; }; }\n"
                                 "process N() { clock d; state A { d <= 2 }, E; init A;\n"
                                 "  trans A -> A { guard d >= 2 && n < 20; assign d = 0, n = n + 1; },\n"
                                 "        A -> E { guard n == 20; }; }\n"
                                 "S0 = S(0); S1 = S(0); S2 = S(1);\n"
                                 "system S0, S1, S2, N;\n";

} // namespace bound_query_testing

namespace bound_query_testing {

const std::string counter10000 = counter(10000);

// Bounds the old fixed caps of 2048 states a query and 16384 a bound gave
// up on: each query that settles them explores more, on models of one to
// four processes. Asked alone or beside the others, each expression gets
// the same line.
const BoundCase beyondFixedCaps[] = {
    {"CounterSup", counter10000.c_str(), true, "n == 5", {"now", "n"}, "now <= 6\nn <= 5\n"},
    {"CounterInf", counter10000.c_str(), false, "n == 5", {"now", "P.x"}, "now >= 5\nP.x >= 0\n"},
    {"CounterTop", counter10000.c_str(), true, "n == K - 1 && P.A", {"now"}, "now <= 10000\n"},
    {"StationsSup", longStations, true, "n == 5", {"t", "S0.c", "N.d"}, "t <= 12\nS0.c <= 3\nN.d <= 2\n"},
    {"StationsInf", longStations, false, "n == 5", {"t", "S2.c"}, "t >= 10\nS2.c >= 0\n"},
};

// Each expression of a case that answers T, asked alone, answers T and its
// own line of the case's bounds.
void expectEachAloneAsBesideTheOthers(const BoundCase& c, const Options& options)
{
    std::istringstream lines(c.bounds);
    for (const std::string& e : c.expressions) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        BoundCase alone = c;
        alone.expressions = {e};
        SCOPED_TRACE(queryOf(alone));
        const Reply answer = run(c.model, queryOf(alone), options);
        EXPECT_EQ(answer.result, JobResult::HOLDS);
        EXPECT_EQ(answer.text, line + "\n");
    }
}

class BoundBeyondFixedCaps : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(BoundBeyondFixedCaps, AnswersTAloneAndBesideOthers)
{
    const BoundCase& c = GetParam();
    for (int32_t order : {0, 1, 2}) {
        Options options;
        options.order = SearchOrder(order);
        const std::string query = queryOf(c);
        SCOPED_TRACE(query + ", order " + std::to_string(order));
        const Reply answer = run(c.model, query, options);
        EXPECT_EQ(answer.result, JobResult::HOLDS);
        EXPECT_EQ(answer.text, c.bounds);
    }
    expectEachAloneAsBesideTheOthers(c, Options());
    expectConfirmedByReachability(c, c.bounds, JobResult::HOLDS);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundBeyondFixedCaps, ::testing::ValuesIn(beyondFixedCaps),
                         korven_test::namedBy(&BoundCase::name));

// Each expression of a query of the tables above that answers T answers
// the same line, T, when it is asked alone.
TEST(BoundBesideOthers, EachExpressionAloneAnswersAsBesideTheOthers)
{
    std::vector<BoundCase> cases(std::begin(boundCases), std::end(boundCases));
    cases.insert(cases.end(), std::begin(reproducerCases), std::end(reproducerCases));
    for (const BoundCase& c : cases) {
        if (c.result != JobResult::HOLDS || c.expressions.size() < 2)
            continue;
        Options options;
        options.extrapolation = Extrapolation(c.extrapolation);
        SCOPED_TRACE(c.name);
        expectEachAloneAsBesideTheOthers(c, options);
    }
}

// ---- generated networks around clocks that nothing compares ---------------

// M counts K rounds of one to a time units in A, moves to B, then to C;
// t observes the time and u is reset on entering C, neither compared by
// anything. Beside M, processes of five kinds: a pair of clocks reset
// together, a time lock, an edge that would write out of range but is
// never taken, one that leaves its bounded location for good, and one
// that writes m, which M reads (it bears on M's bounds).
class BoundNetworks
{
public:
    explicit BoundNetworks(uint32_t seed) : rng_(seed) {}

    struct Network
    {
        std::string model;
        std::vector<BoundCase> queries;
        std::vector<std::string> names; // owned texts the queries point into
    };

    Network make()
    {
        Network net;
        const int32_t k = pick(1, 3);
        const int32_t a = pick(2, 3);
        const bool loop = pick(0, 1) == 1;
        const int32_t others = pick(2, 4);
        std::string clocks = "clock t, u, y";
        std::string text;
        std::string system = "system M";
        std::vector<std::string> observed;
        for (int32_t i = 0; i < others; ++i) {
            const std::string z = "z" + std::to_string(i);
            const std::string w = "w" + std::to_string(i);
            const std::string c = std::to_string(pick(2, 6));
            const std::string name = "R" + std::to_string(i);
            clocks += ", " + z + ", " + w;
            switch (pick(0, 4)) {
            case 0:
                text += "process " + name + "() { state Q { " + z + " <= " + c + " }; init Q;\n  trans Q -> Q { guard " +
                        z + " >= 1; assign " + z + " = 0, " + w + " = 0; }; }\n";
                observed.push_back(w);
                break;
            case 1:
                text += "process " + name + "() { state S { " + z + " <= " + std::to_string(pick(3, 9)) +
                        " }; init S; }\n";
                break;
            case 2:
                text += "process " + name + "() { int[0,0] k; state Q { " + z + " <= 2 }, F; init Q;\n  trans Q -> Q { guard " +
                        z + " >= 1; assign " + z + " = 0; }, Q -> F { guard " + z + " > 5; assign k = 1; }; }\n";
                break;
            case 3:
                text += "process " + name + "() { state P { " + z + " <= " + c + " }, Q; init P;\n  trans P -> Q { guard " +
                        z + " >= 1; assign " + w + " = 0; }; }\n";
                observed.push_back(w);
                break;
            default:
                text += "process " + name + "() { state Q { " + z + " <= " + c + " }; init Q;\n  trans Q -> Q { guard " +
                        z + " >= 1 && m < 3; assign " + z + " = 0, m = m + 1; }; }\n";
                break;
            }
            system += ", " + name;
        }
        const std::string ks = std::to_string(k);
        net.model = clocks + ";\nint[0," + ks + "] n;\nint[0,3] m;\n" +
                    "process M() { state A { y <= " + std::to_string(a) + " }, B { y <= 3 }, C; init A;\n"
                    "  trans A -> A { guard y >= 1 && n < " + ks + "; assign y = 0, n = n + 1; },\n"
                    "        A -> B { guard n == " + ks + "; assign y = 0; },\n"
                    "        B -> C { guard y >= 1 && m != 2; assign u = 0; }" +
                    (loop ? ",\n        C -> A { guard u >= 1; assign n = 0, y = 0; }" : "") + "; }\n" + text +
                    system + ";\n";
        net.names.push_back(observed.empty() ? "t" : observed[std::size_t(pick(0, int32_t(observed.size()) - 1))]);
        const char* w = net.names.back().c_str();
        net.queries = {
            {"", nullptr, true, "M.A", {"t"}, ""},
            {"", nullptr, true, "M.B", {"t", "n"}, ""},
            {"", nullptr, true, "M.C", {"u"}, ""},
            {"", nullptr, false, "M.B", {"t"}, ""},
            {"", nullptr, false, "M.C", {"t", "u"}, ""},
            {"", nullptr, true, "M.A", {w}, ""},
        };
        return net;
    }

private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }

    std::mt19937 rng_;
};

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint32_t generatedNetworks = 6;
#else
constexpr uint32_t generatedNetworks = 40;
#endif

// Each answer of a bound of a clock nothing compares is the model's: never
// E where the model breaks no rule, every T line reached and not passed,
// and every M line not passed, as reachability queries on the model tell.
TEST(BoundOnGeneratedNetworks, AnswersWhatReachabilityConfirms)
{
    for (uint32_t seed = 1; seed <= generatedNetworks; ++seed) {
        BoundNetworks::Network net = BoundNetworks(seed).make();
        for (BoundCase c : net.queries) {
            c.model = net.model.c_str();
            const std::string query = queryOf(c);
            SCOPED_TRACE("seed " + std::to_string(seed) + ": " + query + "\n" + net.model);
            const Reply answer = run(c.model, query, Options());
            ASSERT_TRUE(answer.result == JobResult::HOLDS || answer.result == JobResult::MAY_HOLD) << answer.result;
            std::istringstream lines(answer.text);
            for (const std::string& e : c.expressions) {
                std::string line;
                ASSERT_TRUE(std::getline(lines, line));
                SCOPED_TRACE(line);
                const Probe probe = probesOf(c, e, line);
                // A clock proven to grow passes 1000 only after as many
                // rounds; that proof is not what this table is about.
                if (answer.result == JobResult::HOLDS && !probe.holds.empty() &&
                    line.find("< inf") == std::string::npos) {
                    EXPECT_EQ(run(c.model, probe.holds, Options()).result, JobResult::HOLDS) << probe.holds;
                }
                if (!probe.fails.empty() && (answer.result == JobResult::HOLDS || line.find("???") == std::string::npos)) {
                    EXPECT_EQ(run(c.model, probe.fails, Options()).result, JobResult::DOES_NOT_HOLD) << probe.fails;
                }
            }
        }
    }
}

} // namespace bound_query_testing
