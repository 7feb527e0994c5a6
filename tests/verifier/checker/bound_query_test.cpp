// Bound queries checked against the engine's own reachability queries: each
// bound a sup or inf query answers exactly is tried with E<> at the bound
// and just past it, so that a wrong value cannot pass.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../case_name.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "tests/verifier/checker/bound_answer.h"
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
    const ModelCheckerRef checker = new ModelChecker(&system, options);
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
    {"NeverResetGrowing", neverReset, true, "", {"y"}, "y < inf\n", JobResult::MAY_HOLD},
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
};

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
    Options options;
    options.extrapolation = Extrapolation(c.extrapolation);
    std::istringstream lines(c.bounds);
    std::string line;
    for (const std::string& e : c.expressions) {
        ASSERT_TRUE(std::getline(lines, line));
        const Probe probe = probesOf(c, e, line);
        SCOPED_TRACE(line);
        if (!probe.holds.empty()) {
            EXPECT_EQ(run(c.model, probe.holds, options).result, JobResult::HOLDS) << probe.holds;
        }
        // An approximate bound is only known to be reached.
        if (!probe.fails.empty() && c.result == JobResult::HOLDS) {
            EXPECT_EQ(run(c.model, probe.fails, options).result, JobResult::DOES_NOT_HOLD) << probe.fails;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoundAgainstReachability, ::testing::ValuesIn(boundCases),
                         korven_test::namedBy(&BoundCase::name));

} // namespace bound_query_testing

namespace bound_query_testing {

struct FamilyCase
{
    const char* name;
    std::string model;
    const char* sup;
    int32_t order;
    int64_t safety;  // states A[] true explores
    int64_t bound;   // states the sup query explores, every search it makes
    const char* bounds;
};

std::ostream& operator<<(std::ostream& os, const FamilyCase& c) { return os << c.name; }

const FamilyCase familyCases[] = {
    {"Fischer7", bench_support::fischer(7), "sup{P(1).req}: P(1).x", 0, 11951, 17576, "P[1].x <= 2\n"},
    {"CriticalRegion3", bench_support::criticalRegion(3), "sup{prodcell(1).critical}: prodcell(1).x", 0,
     398, 644, "prodcell[1].x <= 5\n"},
    {"CsmaCd6DepthFirst", bench_support::csma(6), "sup{Station(1).start}: Station(1).x", 1, 861, 890,
     "Station[1].x <= 808\n"},
    {"TrainGate5", bench_support::trainGate(5), "sup{Train(1).Appr}: Train(1).x", 0, 751, 1151,
     "Train[1].x <= 20\n"},
};

class BoundOnFamilies : public ::testing::TestWithParam<FamilyCase>
{
};

// A bound that stays below the asked clock's constant costs one search
// over the same abstraction as the safety check, give or take the constant.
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

} // namespace bound_query_testing
