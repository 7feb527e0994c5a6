// Time and clock-update operations, checked against their pointwise meaning
// on a grid of valuations fine enough to tell strict from non-strict bounds.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "tests/dbm/raw_support.h"

namespace {

using namespace rawtest;
using Point = std::vector<double>;

bool inZone(const Matrix& m, uint32_t n, const Point& p) { return dbm_containsRealPoint(p.data(), m.data(), n); }

// Every valuation over n - 1 clocks with coordinates k/4 in [0, limit].
void forEachPoint(uint32_t n, double limit, const std::function<void(const Point&)>& fn)
{
    Point p(n, 0.0);
    std::function<void(uint32_t)> rec = [&](uint32_t c) {
        if (c == n) {
            fn(p);
            return;
        }
        for (double v = 0; v <= limit; v += 0.25) {
            p[c] = v;
            rec(c + 1);
        }
    };
    rec(1);
}

// True when some value w = k/8 in [from, to] put in place of clock k makes a
// valuation of the zone. Interval ends lie on the quarter grid, so an eighth
// grid finds any non-empty interval of candidates.
bool someValueFits(const Matrix& m, uint32_t n, Point p, uint32_t k, double from, double to)
{
    for (double w = from; w <= to; w += 0.125) {
        p[k] = w;
        if (inZone(m, n, p)) return true;
    }
    return false;
}

// Checks `result` against the membership predicate on the grid (or, when
// the exact set is no zone, only that it holds every member) and that it is
// a valid closed matrix.
void expectSameSet(const Matrix& result, uint32_t n, const std::function<bool(const Point&)>& member,
                   const std::string& what, bool exact = true)
{
    ASSERT_TRUE(dbm_isValid(result.data(), n)) << what << "\n" << show(result, n);
    int wrong = 0;
    forEachPoint(n, 6.0, [&](const Point& p) {
        const bool inside = inZone(result, n, p);
        if (wrong < 3 && (exact ? inside != member(p) : !inside && member(p))) {
            ++wrong;
            std::string at;
            for (uint32_t c = 1; c < n; ++c) at += (c > 1 ? ", " : "") + std::to_string(p[c]);
            ADD_FAILURE() << what << ": point (" << at << ") result " << inZone(result, n, p) << "\n"
                          << show(result, n);
        }
    });
}

// perDim zones over one and two clocks, and perDim / 3 over three clocks.
std::vector<std::pair<uint32_t, Matrix>> sampleZones(uint32_t seed, int perDim, bool threeClocks = false)
{
    std::mt19937 rng(seed);
    std::vector<std::pair<uint32_t, Matrix>> zones;
    for (uint32_t n = 2; n <= 3; ++n)
        for (int k = 0; k < perDim; ++k) zones.emplace_back(n, randomZone(rng, n, 4));
    if (threeClocks)
        for (int k = 0; k < perDim / 3; ++k) zones.emplace_back(4, randomZone(rng, 4, 4));
    return zones;
}

// True when some d >= 0 puts p + direction * d (running clocks only) into the
// zone: every bound becomes a bound on d, and the bounds on d must leave room.
bool someShiftFits(const Matrix& z, uint32_t n, const Point& p, const dbm::clockBits* stopped, double direction)
{
    auto moves = [&](uint32_t c) { return c != 0 && !dbm::testBit(stopped, c); };
    double lo = 0, hi = 1e300;
    bool loStrict = false, hiStrict = false;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            const entry_t e = z[i * n + j];
            if (i == j || dbm::isInfinite(e)) continue;
            const double c = dbm::boundValue(e);
            const bool strict = dbm::isStrict(e);
            const double a = direction * (double(moves(i)) - double(moves(j)));
            const double room = c - (p[i] - p[j]);  // need a * d < or <= room
            if (a == 0) {
                if (strict ? !(0 < room) : !(0 <= room)) return false;
            } else if (a > 0) {
                if (room < hi || (room == hi && strict)) {
                    hi = room;
                    hiStrict = strict;
                }
            } else if (-room > lo || (-room == lo && strict)) {
                lo = -room;
                loStrict = strict;
            }
        }
    return lo < hi || (lo == hi && !loStrict && !hiStrict);
}

TEST(Time, DelayAndPastWithAndWithoutStoppedClocks)
{
    for (const auto& [n, z] : sampleZones(10, 12, true)) {
        for (uint32_t stoppedSet = 0; stoppedSet < (1u << (n - 1)); ++stoppedSet) {
            const dbm::clockBits stopped[1] = {stoppedSet << 1};
            // Delay: p comes from p - d; past: p leads to p + d.
            auto up = [&, n = n](const Point& p) { return someShiftFits(z, n, p, stopped, -1); };
            auto down = [&, n = n](const Point& p) { return someShiftFits(z, n, p, stopped, +1); };
            Matrix delayed = z, past = z;
            if (stoppedSet == 0) {
                dbm_delay(delayed.data(), n);
                dbm_past(past.data(), n);
            } else {
                dbm_delayWithStopped(delayed.data(), n, stopped);
                dbm_pastWithStopped(past.data(), n, stopped);
            }
            // With three clocks and some stopped, x2 - x3 == x1 + 1 and the like
            // can arise: no zone, so the result only has to contain the set.
            const bool exact = n <= 3 || stoppedSet == 0;
            expectSameSet(delayed, n, up, "delay stopped=" + std::to_string(stoppedSet) + "\n" + show(z, n), exact);
            expectSameSet(past, n, down, "past stopped=" + std::to_string(stoppedSet) + "\n" + show(z, n), exact);

            // No stopped clock at all is the plain operation.
            if (stoppedSet == 0) {
                Matrix d2 = z, p2 = z;
                dbm_delayWithStopped(d2.data(), n, stopped);
                dbm_pastWithStopped(p2.data(), n, stopped);
                EXPECT_EQ(d2, delayed);
                EXPECT_EQ(p2, past);
            }
        }
    }
}

TEST(Time, PastWithStoppedClockLoosensDifferenceWhenRunningClockMayBeZero)
{
    // x1 running may already be 0; x2 is stopped. Going back from (3, 3)
    // reaches (0, 3), where x2 - x1 = 3 exceeds the old bound 0.
    const Matrix z = zoneOf(3, {{1, 0, le(5)}, {2, 0, le(3)}, {2, 1, le(0)}});
    const dbm::clockBits stopped[1] = {0b100};
    Matrix past = z;
    dbm_pastWithStopped(past.data(), 3, stopped);
    const Point back = {0, 0, 3};
    EXPECT_TRUE(inZone(past, 3, back));
    EXPECT_EQ(past[2 * 3 + 1], le(3));
}

TEST(Time, DelayOfOrigin)
{
    Matrix m = origin(3);
    dbm_delay(m.data(), 3);
    const Matrix expected = {1, 1, 1, INF, 1, 1, INF, 1, 1};
    EXPECT_EQ(m, expected);
}

TEST(Time, PastResumesFromAGivenClock)
{
    // Both clocks have positive lower bounds; resuming at clock 2 leaves
    // clock 1's lower bound alone.
    const Matrix z = zoneOf(3, {{0, 1, le(-2)}, {0, 2, le(-3)}, {1, 0, le(4)}, {2, 0, le(5)}});
    Matrix part = z;
    dbm_past(part.data(), 3, 2);
    EXPECT_EQ(part[1], z[1]);
    EXPECT_EQ(part[2], le(0));
}

struct Update {
    const char* name;
    std::function<void(Matrix&, uint32_t)> apply;
    // Membership of p in the image of zone z.
    std::function<bool(const Matrix&, uint32_t, const Point&)> member;
    uint32_t minDim;
};

TEST(Updates, MatchPointwiseImages)
{
    const Update updates[] = {
        {"assign x1 := 2", [](Matrix& m, uint32_t n) { dbm_assignClock(m.data(), n, 1, 2); },
         [](const Matrix& z, uint32_t n, const Point& p) { return p[1] == 2 && someValueFits(z, n, p, 1, 0, 12); },
         2},
        {"assign x1 := 0", [](Matrix& m, uint32_t n) { dbm_assignClock(m.data(), n, 1, 0); },
         [](const Matrix& z, uint32_t n, const Point& p) { return p[1] == 0 && someValueFits(z, n, p, 1, 0, 12); },
         2},
        {"copy x2 := x1", [](Matrix& m, uint32_t n) { dbm_copyClock(m.data(), n, 2, 1); },
         [](const Matrix& z, uint32_t n, const Point& p) { return p[2] == p[1] && someValueFits(z, n, p, 2, 0, 12); },
         3},
        {"shift x1 += 1", [](Matrix& m, uint32_t n) { dbm_shiftClock(m.data(), n, 1, 1); },
         [](const Matrix& z, uint32_t n, Point p) { p[1] -= 1; return inZone(z, n, p); }, 2},
        {"offset x2 := x1 + 1", [](Matrix& m, uint32_t n) { dbm_assignClockOffset(m.data(), n, 2, 1, 1); },
         [](const Matrix& z, uint32_t n, const Point& p) { return p[2] == p[1] + 1 && someValueFits(z, n, p, 2, 0, 12); },
         3},
        {"offset x1 := x1 + 2", [](Matrix& m, uint32_t n) { dbm_assignClockOffset(m.data(), n, 1, 1, 2); },
         [](const Matrix& z, uint32_t n, Point p) { p[1] -= 2; return inZone(z, n, p); }, 2},
        {"offset x1 := x2 + 0", [](Matrix& m, uint32_t n) { dbm_assignClockOffset(m.data(), n, 1, 2, 0); },
         [](const Matrix& z, uint32_t n, const Point& p) { return p[1] == p[2] && someValueFits(z, n, p, 1, 0, 12); },
         3},
        {"exchange x1, x2", [](Matrix& m, uint32_t n) { dbm_exchangeClocks(m.data(), n, 1, 2); },
         [](const Matrix& z, uint32_t n, Point p) { std::swap(p[1], p[2]); return inZone(z, n, p); }, 3},
        {"unconstrain x1", [](Matrix& m, uint32_t n) { dbm_unconstrainClock(m.data(), n, 1); },
         [](const Matrix& z, uint32_t n, const Point& p) { return someValueFits(z, n, p, 1, 0, 12); }, 2},
        {"unbound x1 above", [](Matrix& m, uint32_t n) { dbm_unboundAbove(m.data(), n, 1); },
         [](const Matrix& z, uint32_t n, const Point& p) { return someValueFits(z, n, p, 1, 0, p[1]); }, 2},
        {"unbound x1 below", [](Matrix& m, uint32_t n) { dbm_unboundBelow(m.data(), n, 1); },
         [](const Matrix& z, uint32_t n, const Point& p) { return someValueFits(z, n, p, 1, p[1], 12); }, 2},
    };
    for (const auto& [n, z] : sampleZones(11, 14)) {
        for (const Update& u : updates) {
            if (n < u.minDim) continue;
            Matrix r = z;
            u.apply(r, n);
            expectSameSet(r, n, [&, n = n](const Point& p) { return u.member(z, n, p); },
                          std::string(u.name) + "\n" + show(z, n));
        }
    }
}

TEST(Updates, EdgeCases)
{
    Matrix m = zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(3)}});
    dbm_assignClock(m.data(), 3, 1, 0);
    EXPECT_EQ(m[1 * 3 + 0], 1);
    EXPECT_EQ(m[0 * 3 + 1], 1);

    Matrix open = zoneOf(3, {{0, 1, le(-1)}});  // x1 >= 1, nothing above
    dbm_shiftClock(open.data(), 3, 1, 4);
    EXPECT_EQ(open[1 * 3 + 0], INF);
    EXPECT_EQ(open[1 * 3 + 2], INF);
    EXPECT_EQ(open[0 * 3 + 1], le(-5));

    const Matrix before = zoneOf(3, {{1, 0, le(2)}, {2, 1, le(1)}});
    Matrix same = before;
    dbm_copyClock(same.data(), 3, 2, 2);
    dbm_shiftClock(same.data(), 3, 1, 0);
    EXPECT_EQ(same, before);
}

TEST(Updates, AllAboveAndBelowAreEveryClockInTurn)
{
    std::mt19937 rng(12);
    for (int round = 0; round < 40; ++round) {
        const uint32_t n = 1 + uint32_t(round % 6);
        const Matrix z = randomZone(rng, n);
        Matrix all = z, each = z;
        dbm_unboundAllAbove(all.data(), n);
        for (uint32_t k = 1; k < n; ++k) dbm_unboundAbove(each.data(), n, k);
        EXPECT_EQ(all, each);
        EXPECT_TRUE(dbm_isUnboundedAllAbove(all.data(), n));

        all = z;
        each = z;
        dbm_unboundAllBelow(all.data(), n);
        for (uint32_t k = 1; k < n; ++k) dbm_unboundBelow(each.data(), n, k);
        EXPECT_EQ(all, each);
        EXPECT_TRUE(dbm_lowerBoundsZero(all.data(), n));
        EXPECT_EQ(dbm_findBoundBelow(all.data(), n), 0u);
        EXPECT_TRUE(dbm_isValid(all.data(), n));
    }
}

TEST(Relax, MatchesClosureOfRelaxedEntries)
{
    std::mt19937 rng(13);
    for (int round = 0; round < 200; ++round) {
        const uint32_t n = 2 + uint32_t(round % 6);
        const Matrix z = randomZone(rng, n);
        const uint32_t k = rng() % n;
        struct Case {
            const char* name;
            std::function<void(Matrix&)> apply;
            std::function<bool(uint32_t, uint32_t)> relaxes;  // which entries the reference relaxes
        };
        const Case cases[] = {
            {"all", [&](Matrix& m) { dbm_relaxAll(m.data(), n); }, [](uint32_t, uint32_t) { return true; }},
            {"column", [&](Matrix& m) { dbm_relaxColumn(m.data(), n, k); },
             [&](uint32_t, uint32_t j) { return j == k; }},
            {"row", [&](Matrix& m) { dbm_relaxRow(m.data(), n, k); }, [&](uint32_t i, uint32_t) { return i == k; }},
        };
        for (const Case& c : cases) {
            Matrix ref = z;
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t j = 0; j < n; ++j)
                    if (c.relaxes(i, j)) ref[i * n + j] = dbm::relaxBound(ref[i * n + j]);
            ASSERT_TRUE(referenceClose(ref, n));
            Matrix r = z;
            c.apply(r);
            ASSERT_EQ(r, ref) << c.name << " k=" << k << "\n" << show(z, n);
        }
    }
}

TEST(Relax, ColumnKeepsStrictnessInheritedFromAnotherBound)
{
    // x1 - x2 < 1 and x2 <= 2 (so x1 < 3 comes from the strict difference);
    // relaxing column 0 must keep x1 < 3 strict, but makes x2 < ... unaffected.
    const Matrix z = zoneOf(3, {{1, 2, ls(1)}, {2, 0, le(2)}, {1, 0, ls(5)}});
    ASSERT_EQ(z[1 * 3 + 0], ls(3));
    Matrix r = z;
    dbm_relaxColumn(r.data(), 3, 0);
    EXPECT_EQ(r[1 * 3 + 0], ls(3));
    Matrix own = zoneOf(3, {{1, 0, ls(3)}});
    dbm_relaxColumn(own.data(), 3, 0);
    EXPECT_EQ(own[1 * 3 + 0], le(3));
}

TEST(Strict, BoundsMatchClosureOfStrictEntries)
{
    std::mt19937 rng(14);
    int empties = 0;
    for (int round = 0; round < 200; ++round) {
        const uint32_t n = 1 + uint32_t(round % 6);
        const Matrix z = randomZone(rng, n);
        for (int upper = 0; upper < 2; ++upper) {
            Matrix ref = z;
            for (uint32_t j = 1; j < n; ++j) {
                entry_t& e = upper ? ref[j * n] : ref[j];
                if (dbm::isFinite(e)) e = dbm::strictBound(e);
            }
            const bool refNonEmpty = referenceClose(ref, n);
            Matrix r = z;
            ASSERT_EQ(upper ? dbm_strictUpperBounds(r.data(), n) : dbm_strictLowerBounds(r.data(), n),
                      refNonEmpty)
                << show(z, n);
            if (refNonEmpty) {
                ASSERT_EQ(r, ref) << show(z, n);
            }
            empties += !refNonEmpty;
        }
    }
    EXPECT_GT(empties, 5);  // point zones such as x == 2 vanish
}

}  // namespace
