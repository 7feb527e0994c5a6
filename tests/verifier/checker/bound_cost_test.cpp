// What a bound query costs beside the safety check of the same model and
// options, and how its lines stand beside other expressions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../../case_name.h"
#include "bench/models.h"
#include "tests/verifier/checker/bound_answer.h"
#include "verifier/checker/job.h"

namespace bound_cost_testing {

// M counts two rounds in A, then goes round through B and C again; R0
// and R2 each write m up to 3, after which B's exit and their own rounds
// stop (time ends once m is 3 and R0 or R2 waits); R1 and R3 would write
// out of range after 5 time units but must leave earlier; R4 resets a pair.
// Only the optimised build asks it.
[[maybe_unused]] std::string roundsBesideLocks()
{
    return "clock t, u, y, z0, w0, z1, w1, z2, w2, z3, w3, z4, w4;\n"
           "int[0,2] n;\nint[0,3] m;\n"
           "process M() { state A { y <= 2 }, B { y <= 3 }, C; init A;\n"
           "  trans A -> A { guard y >= 1 && n < 2; assign y = 0, n = n + 1; },\n"
           "        A -> B { guard n == 2; assign y = 0; },\n"
           "        B -> C { guard y >= 1 && m != 2; assign u = 0; },\n"
           "        C -> A { guard u >= 1; assign n = 0, y = 0; }; }\n"
           "process R0() { state Q { z0 <= 6 }; init Q;\n"
           "  trans Q -> Q { guard z0 >= 1 && m < 3; assign z0 = 0, m = m + 1; }; }\n"
           "process R1() { int[0,0] k; state Q { z1 <= 2 }, F; init Q;\n"
           "  trans Q -> Q { guard z1 >= 1; assign z1 = 0; }, Q -> F { guard z1 > 5; assign k = 1; }; }\n"
           "process R2() { state Q { z2 <= 5 }; init Q;\n"
           "  trans Q -> Q { guard z2 >= 1 && m < 3; assign z2 = 0, m = m + 1; }; }\n"
           "process R3() { int[0,0] k; state Q { z3 <= 2 }, F; init Q;\n"
           "  trans Q -> Q { guard z3 >= 1; assign z3 = 0; }, Q -> F { guard z3 > 5; assign k = 1; }; }\n"
           "process R4() { state Q { z4 <= 3 }; init Q;\n"
           "  trans Q -> Q { guard z4 >= 1; assign z4 = 0, w4 = 0; }; }\n"
           "system M, R0, R1, R2, R3, R4;\n";
}

// P counts 500 rounds of y in A, each between 1 and 2 time units long,
// so x is at most 1002 there; Q0 and Q1 go round on their own clocks.
std::string countedBesideRoundProcesses()
{
    return "clock x, y;\nint[0,500] n;\n"
           "process P() { state A { y <= 2 }, B; init A;\n"
           "  trans A -> A { guard y >= 1 && n < 500; assign y = 0, n = n + 1; },\n"
           "        A -> B { guard n == 500; }; }\n"
           "process Q() { clock z; state A { z <= 2 }; init A;\n"
           "  trans A -> A { guard z >= 1; assign z = 0; }; }\n"
           "Q0 = Q();\nQ1 = Q();\n"
           "system P, Q0, Q1;\n";
}

// M counts 300 rounds of y in A, each at most 3 long, beside R0's rounds:
// t is at most 903 there. B needs t <= 200 and is never reached.
std::string roundsPastTheHalvings()
{
    return "clock t, u, y, z0;\nint[0,300] n;\nint[0,3] m;\n"
           "process M() { state A { y <= 3 }, B { y <= 3 }, C; init A;\n"
           "  trans A -> A { guard y >= 1 && n < 300; assign y = 0, n = n + 1; },\n"
           "        A -> B { guard n == 300 && t <= 200; assign y = 0; },\n"
           "        B -> C { guard y >= 1 && m != 2; assign u = 0; }; }\n"
           "process R0() { state Q { z0 <= 3 }; init Q;\n"
           "  trans Q -> Q { guard z0 >= 1; assign z0 = 0; }; }\n"
           "system M, R0;\n";
}

// Clocks that grow for ever beside models that compare or copy clocks,
// which prove no growth by rounds: each sup stays M, and the queries that
// look for a bound short of infinity pile up the zones of the growing
// clock in a few locations, where each new zone is compared with every one
// before it.
std::string diagonalRounds()
{
    return "clock x0, x1;\nint[0,3] v0 = 0;\n"
           "process P0() { state L0, L1, L2 { x0 < 7 }; init L0;\n"
           "  trans L0 -> L1 { guard x0 >= 2; }, L1 -> L2 { assign v0 = 3 - v0; },\n"
           "        L2 -> L0 { guard x0 <= 5 && x1 >= 3; assign v0 = 3 - v0, x0 = 0; },\n"
           "        L0 -> L2 { guard x1 - x0 < -4; assign x0 = 0; }, L0 -> L0 { },\n"
           "        L1 -> L0 { guard x1 - x0 > 1 && x0 - x1 >= 4; }; }\n"
           "system P0;\n";
}

std::string copiedRounds()
{
    return "clock x0, x1, x2, x3, h0, h1;\nint[0,3] v0 = 0;\nchan c1;\nurgent chan u0;\n"
           "process P0() { state L0; init L0;\n"
           "  trans L0 -> L0 { guard v0 == 1; sync c1!; assign x0 = 0, x3 = 0; },\n"
           "        L0 -> L0 { guard x2 >= 4; assign x3 = 0, h0 = 0; },\n"
           "        L0 -> L0 { sync u0!; assign x0 = 0; },\n"
           "        L0 -> L0 { guard x2 >= 1 && x3 <= 0; assign x2 = 0; }; }\n"
           "process P1() { state L0 { x3 < 7 && x2 <= 7 }; init L0;\n"
           "  trans L0 -> L0 { guard x2 >= 4; assign v0 = 3 - v0; },\n"
           "        L0 -> L0 { guard x3 >= 1; assign x2 = 0, x1 = x2, h0 = 0; }; }\n"
           "process P2() { state L0, L1, L2 { x2 < 5 }; urgent L2; init L0;\n"
           "  trans L0 -> L1 { sync u0?; assign x1 = 0, x2 = 0, x3 = 0, h1 = 0; },\n"
           "        L1 -> L2 { guard x1 == 3 && x3 >= 5; assign v0 = 3, x1 = 0, x3 = x0 + 1, h0 = 0; },\n"
           "        L2 -> L0 { guard x0 == 1; assign h1 = 0; },\n"
           "        L0 -> L2 { sync u0?; assign x3 = 0; }; }\n"
           "system P0, P1, P2;\n";
}

struct CostCase
{
    const char* name;
    std::string model;
    const char* query;
    // The states the bound query's searches and queries explore, at most
    // this many times those of A[] true in the same order.
    int64_t factor;
    const char* bounds;
    int32_t result;
};

std::ostream& operator<<(std::ostream& os, const CostCase& c) { return os << c.name; }

const CostCase costCases[] = {
    // The inf lies at the constant, where the first search already has it:
    // one query short of the next whole value settles it.
    {"FischerInfAtTheConstant", bench_support::fischerDelay(7, 10), "inf{P(1).cs}: P(1).x", 2,
     "P[1].x > 10\n", JobResult::HOLDS},
    // The clock grows for ever once the counted rounds are over, so that
    // no search keeping it exact ends: one that keeps it up to a value past
    // the count finds the bound, where queries doubling and halving towards
    // it cost many such searches.
    {"CountedRounds", bench_support::countedRounds(5), "sup{P0.A}: t", 3, "t <= 14\n", JobResult::HOLDS},
    // The same beside pairs of clocks reset together: A[] true leaves the
    // asked clock out, which the bound cannot. Only the rounds bear on it:
    // a search without the pairs' clocks finds it.
    {"CountedRoundsBesidePairs", bench_support::roundsBesidePairs(20, 3), "sup{P.A}: x", 3, "x <= 42\n",
     JobResult::HOLDS},
    {"CountedRoundsBesidePairsWithOthers", bench_support::roundsBesidePairs(20, 3), "sup{P.A}: x, w2, y", 3,
     "x <= 42\nw2 <= 4\ny <= 2\n", JobResult::HOLDS},
    {"LeastTimeOfTheRounds", bench_support::roundsBesidePairs(20, 3), "inf{P.B}: x", 3, "x >= 20\n",
     JobResult::HOLDS},
    // One pair among four and the rounds bear on w3.
    {"PairBesideRounds", bench_support::roundsBesidePairs(8, 4), "sup{P.A}: w3", 3, "w3 <= 5\n",
     JobResult::HOLDS},
    // The processes that bear on x (P alone) find 1002; the witness lies
    // 500 rounds deep, where a look depth first finds it within what the
    // first look has left, and breadth first only past many times A[] true.
    {"CountedRoundsBesideRoundProcesses", countedBesideRoundProcesses(), "sup{P.A}: x", 2, "x <= 1002\n",
     JobResult::HOLDS},
    // x grows by rounds in A while the others take theirs or leave: a
    // cycle of P(1)'s rounds proves it, where searches keeping x exact
    // never end.
    {"GrowthByRoundsAmongFive", bench_support::roundsModulo(5), "sup{P(1).A}: P(1).x", 3, "P[1].x < inf\n",
     JobResult::HOLDS},
#if !defined(__SANITIZE_ADDRESS__) && defined(NDEBUG)
    // (Some 40,000 states a search: left to the optimised build.)
    // Six processes: the writers of m end time once it reaches 3, so t is
    // bounded; the search keeping it exact does not end within its share,
    // and the queries find the bound by doubling and halving, each within
    // eight times A[] true: T, at some sixteen times A[] true, with the
    // walk for growth by rounds, which finds none, taking what its graph
    // may hold.
    {"RoundsBesideTimeLocksAndFaults", roundsBesideLocks(), "sup{M.A}: t", 17, "t <= 12\n",
     JobResult::HOLDS},
#endif
};

class BoundCost : public ::testing::TestWithParam<CostCase>
{
};

// The exact re-search of a hidden bound, the search for growth by rounds
// and every confirming query together stay within the factor; where they
// cannot settle a bound, it stays M.
TEST_P(BoundCost, StaysWithinAFewSafetyChecksInEveryOrder)
{
    const CostCase& c = GetParam();
    for (int32_t order : {0, 1, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const korven_test::BoundAnswer safety = korven_test::answerBoundQuery(c.model, "A[] true", order);
        const korven_test::BoundAnswer bound = korven_test::answerBoundQuery(c.model, c.query, order);
        EXPECT_EQ(bound.result, c.result);
        EXPECT_EQ(bound.bounds, c.bounds);
        EXPECT_LE(bound.explored, c.factor * safety.explored) << "A[] true explored " << safety.explored;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoundCost, ::testing::ValuesIn(costCases),
                         korven_test::namedBy(&CostCase::name));

// A clock that grows for ever where no proof of it can be made stays M
// within a few times the small model's budget (A[] true explores a
// handful of states), however many zones its queries compare: counted in
// states alone, the budget let each growing clock's queries explore some
// 20,000 states, the last ones comparing each new zone with thousands;
// counted in work, some 9,000, most of them in the doubling's queries far
// past every constant, each dearer than the last, the last run to eight
// units. There each now has one unit: about 3,500 states a clock.
struct GrowthCase
{
    const char* name;
    std::string model;
    const char* query;
    const char* bounds;
    // The states the query's searches and queries explore together, at
    // most.
    int64_t ceiling;
};

std::ostream& operator<<(std::ostream& os, const GrowthCase& c) { return os << c.name; }

const GrowthCase growthCases[] = {
    {"DiagonalGuards", diagonalRounds(), "sup{P0.L2}: x1", "x1 < inf\n", 6144},
    {"CopiedClocks", copiedRounds(), "sup: x1", "x1 < inf\n", 6144},
    // Three clocks grow.
    {"CopiedClocksTogether", copiedRounds(), "sup: x0, x1, x2, x3, h0, h1, v0",
     "x0 < inf\nx1 < inf\nx2 <= 7\nx3 < 7\nh0 < 7\nh1 < inf\nv0 <= 3\n", 3 * 6144},
};

class BoundCostOfGrowth : public ::testing::TestWithParam<GrowthCase>
{
};

TEST_P(BoundCostOfGrowth, StaysMWithinTheSmallModelsFloor)
{
    const GrowthCase& c = GetParam();
    for (int32_t order : {0, 1, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const korven_test::BoundAnswer bound = korven_test::answerBoundQuery(c.model, c.query, order);
        EXPECT_EQ(bound.result, JobResult::MAY_HOLD);
        EXPECT_EQ(bound.bounds, c.bounds);
        EXPECT_LE(bound.explored, c.ceiling);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoundCostOfGrowth, ::testing::ValuesIn(growthCases),
                         korven_test::namedBy(&GrowthCase::name));

// A bound whose doubling finds the clock past value after value, each query
// dearer than the last, stays M as soon as what is left of its budget
// cannot pay for the next query and the halving that would follow it.
const GrowthCase doublingCases[] = {
    // t is found past 200, 400 and 800 (some 10,000, 37,000 and 120,000
    // work); the halving between 800 and 1600 would need ten queries more
    // as dear as the last. Asking the query at 1600 first, as dear again,
    // took the searches to 348,448 states.
    {"RoundsPastTheHalvings", roundsPastTheHalvings(), "sup{M.A}: t", "t < inf\n", 262144},
};

class BoundCostOfDoubling : public ::testing::TestWithParam<GrowthCase>
{
};

TEST_P(BoundCostOfDoubling, StaysMOnceTheHalvingsCannotBePaid)
{
    const GrowthCase& c = GetParam();
    const korven_test::BoundAnswer bound = korven_test::answerBoundQuery(c.model, c.query, 0);
    EXPECT_EQ(bound.result, JobResult::MAY_HOLD);
    EXPECT_EQ(bound.bounds, c.bounds);
    EXPECT_LE(bound.explored, c.ceiling);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundCostOfDoubling, ::testing::ValuesIn(doublingCases),
                         korven_test::namedBy(&GrowthCase::name));

struct BesideCase
{
    const char* name;
    std::string model;
    const char* condition;
    std::vector<std::string> expressions;
};

std::ostream& operator<<(std::ostream& os, const BesideCase& c) { return os << c.name; }

std::string supQuery(const BesideCase& c, const std::vector<std::string>& expressions)
{
    std::string q = std::string("sup{") + c.condition + "}:";
    for (std::size_t i = 0; i < expressions.size(); ++i)
        q += (i ? ", " : " ") + expressions[i];
    return q;
}

const BesideCase besideCases[] = {
    // x is at most 42 in A; the queries that find it cost more than the
    // model's own search, alone as beside the others.
    {"TwentyRounds", bench_support::roundsBesidePairs(20, 3), "P.A", {"x", "w2", "y"}},
    // Four rounds: x is at most 10, found as cheaply beside the others.
    {"FourRounds", bench_support::roundsBesidePairs(4, 3), "P.A", {"w2", "x", "y"}},
    {"CountedRounds", bench_support::countedRounds(4), "P0.A", {"t", "P1.y", "P0.k"}},
};

class BoundBesideOthersLine : public ::testing::TestWithParam<BesideCase>
{
};

// Each expression answers the same line alone as beside the others, in
// every order, and the query is T exactly when each alone is.
TEST_P(BoundBesideOthersLine, IsTheLineItHasAlone)
{
    const BesideCase& c = GetParam();
    for (int32_t order : {0, 1, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const korven_test::BoundAnswer all =
            korven_test::answerBoundQuery(c.model, supQuery(c, c.expressions).c_str(), order);
        std::istringstream lines(all.bounds);
        bool each = true;
        for (const std::string& e : c.expressions) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            const korven_test::BoundAnswer alone =
                korven_test::answerBoundQuery(c.model, supQuery(c, {e}).c_str(), order);
            EXPECT_EQ(alone.bounds, line + "\n") << e;
            each = each && alone.result == JobResult::HOLDS;
        }
        EXPECT_EQ(all.result, each ? JobResult::HOLDS : JobResult::MAY_HOLD);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoundBesideOthersLine, ::testing::ValuesIn(besideCases),
                         korven_test::namedBy(&BesideCase::name));

} // namespace bound_cost_testing
