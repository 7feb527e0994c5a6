// Exact semantics of the federation algebra, checked on small random
// federations over two and three clocks against brute force on a grid of
// rational points. Bounds are small integers, so a grid of quarters holds a
// point of every region over up to three clocks (0 < x < y < z < 1 included),
// and delays in eighths reach every region a delay line through such a point
// crosses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "base/words.h"
#include "dbm/fed.h"
#include "tests/dbm/fed_test_support.h"

using namespace fedtest;

namespace {

// Constants of the random zones stay within kMaxConst; the grid reaches
// clocks * kMaxConst + 1 so that it also meets the regions far out along a
// chain of differences (x > c, y - x > c, z - y > c). Set per scenario.
int kMaxConst = 4;
// Goes with kMaxConst: both are set by Scenario::use, which has to run before zones are drawn or
// the grid is walked.
double kGridMax = 9.0;
constexpr double kGridStep = 0.25;

// Source of reproducible random zones and federations. Every test seeds its own, so a failing
// round can be found again from the dimension and the round number in the trace.
class Random {
public:
    explicit Random(uint32_t seed) : gen_(seed) {}
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    bool coin() { return between(0, 1) == 1; }

    // Draws by rejection: starts from the unconstrained zone, cuts it with 1 to 2n - 1 random
    // bounds, and begins anew when a cut empties it. The result is therefore never empty, which
    // callers such as fed() count on.
    zone_t zone(uint32_t n)
    {
        for (;;) {
            zone_t z(n);
            z.setUnconstrained();
            const int cuts = between(1, 2 * int(n) - 1);
            bool ok = true;
            for (int c = 0; c < cuts && ok; ++c) {
                const uint32_t i = uint32_t(between(0, int(n) - 1));
                // Picks j different from i by drawing from one value fewer and stepping over i.
                // With n = 3 and i = 1, the draws 0 and 1 become 0 and 2.
                uint32_t j = uint32_t(between(0, int(n) - 2));
                if (j >= i) ++j;
                int v;
                if (i == 0) v = -between(0, kMaxConst);       // lower bound of x_j
                else if (j == 0) v = between(0, kMaxConst);   // upper bound of x_i
                else v = between(-kMaxConst, kMaxConst);      // difference
                const entry_t b = coin() ? le(v) : lt(v);
                // A false result means the zone has become empty, for example after x < 0, so the
                // remaining cuts are pointless.
                ok = z.restrictEntry(i, j, b);
            }
            if (ok && !z.isEmpty()) return z;
        }
    }

    // Members may overlap or include one another: they are linked as drawn.
    fed_t fed(uint32_t n, int maxMembers = 3)
    {
        fed_t f(n);
        const int count = between(0, maxMembers);
        for (int k = 0; k < count; ++k) {
            dbm::fed_node_t* node = fed_t::allocateNode(nullptr);
            node->zone = zone(n);
            f.pushNode(node);
        }
        return f;
    }

private:
    std::mt19937 gen_;
};

// A valuation over at most three clocks; entry 0 is the reference clock.
using Point = std::array<double, 4>;
using Pred = std::function<bool(const Point&)>;

bool in(const fed_t& f, const Point& p) { return f.containsRealPoint(p.data(), f.dimension()); }

// Calls check on every grid point of dimension n (clock 0 is 0), stopping
// when it answers false.
template <typename Check>
void forGrid(uint32_t n, Check check)
{
    // Reads code as a number in base steps with one digit per clock. With 29 steps, code 31 has
    // the digits 2 and 1 and gives the point (0.5, 0.25). Quarters are exact in binary, so
    // comparing a coordinate with an integer bound involves no rounding.
    Point p{};
    const int steps = int(kGridMax / kGridStep) + 1;
    int total = 1;
    for (uint32_t i = 1; i < n; ++i) total *= steps;
    for (int code = 0; code < total; ++code) {
        int rest = code;
        for (uint32_t i = 1; i < n; ++i) {
            p[i] = (rest % steps) * kGridStep;
            rest /= steps;
        }
        if (!check(p)) return;
    }
}

// The result set must equal the expected predicate on every grid point.
::testing::AssertionResult sameSet(const fed_t& result, const Pred& expected)
{
    Point bad{};
    bool found = false;
    forGrid(result.dimension(), [&](const Point& p) {
        if (in(result, p) == expected(p)) return true;
        bad = p;
        found = true;
        return false;
    });
    if (!found) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "differs at (";
    for (uint32_t i = 1; i < result.dimension(); ++i) r << (i > 1 ? ", " : "") << bad[i];
    return r << "): result " << in(result, bad);
}

bool subset(const fed_t& a, const fed_t& b)
{
    bool ok = true;
    // The assignment is intended: the value is kept for the return and also ends the walk at the
    // first point of a that is missing from b.
    forGrid(a.dimension(), [&](const Point& p) { return ok = !in(a, p) || in(b, p); });
    return ok;
}

// Some delay t >= 0 (in eighths, far enough) leads from p - t into f (sign
// -1), or from p to p + t in f (sign +1).
bool someDelayFrom(const fed_t& f, const Point& p, double sign)
{
    const uint32_t n = f.dimension();
    for (double t = 0; t <= 2 * kGridMax; t += 0.125) {
        Point q = p;
        bool nonNegative = true;
        for (uint32_t i = 1; i < n; ++i) {
            q[i] += sign * t;
            nonNegative = nonNegative && q[i] >= 0;
        }
        // Going back in time, once one clock is below zero it stays below for all larger t, so the
        // search can end.
        if (!nonNegative) return false;
        if (in(f, q)) return true;
    }
    return false;
}

// One dimension with its seed, number of rounds and largest constant. Grid size grows with the
// power of the number of clocks, which is why a higher dimension goes with a smaller constant.
struct Scenario {
    uint32_t dim;
    uint32_t seed;
    int rounds;
    int maxConst;

    // Must be called before anything else in a scenario, because Random::zone and forGrid read the
    // two globals it sets.
    void use() const
    {
        kMaxConst = maxConst;
        kGridMax = (dim - 1) * maxConst + 1;
    }
};

// Three dimensions with constant 3 reach up to 7, which makes 29 steps per clock and 841 points.
// Four dimensions with constant 1 reach up to 4, which makes 17 steps and 4913 points.
const Scenario kScenarios[] = {{3, 11, 80, 3}, {4, 12, 30, 1}};

// Each operation runs on a fresh copy of a, so that a and b stay as the reference for the
// predicates, which state the set operation point by point.
TEST(FedProperty, UnionIntersectionSubtraction)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed);
        for (int round = 0; round < sc.rounds; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t a = rnd.fed(sc.dim);
            const fed_t b = rnd.fed(sc.dim);
            const zone_t z = rnd.zone(sc.dim);
            auto inA = [&](const Point& p) { return in(a, p); };
            auto inB = [&](const Point& p) { return in(b, p); };
            auto inZ = [&](const Point& p) { return z.containsRealPoint(p.data()); };

            fed_t u = a;
            u.uniteWith(b);
            EXPECT_TRUE(sameSet(u, [&](const Point& p) { return inA(p) || inB(p); })) << "union";

            fed_t uz = a;
            uz.uniteWithZone(z);
            EXPECT_TRUE(sameSet(uz, [&](const Point& p) { return inA(p) || inZ(p); })) << "union zone";

            fed_t taken = a;
            // uniteAndTake gets a copy, because b is still needed below and what is left in the
            // argument is not checked.
            fed_t other = b;
            taken.uniteAndTake(other);
            EXPECT_TRUE(sameSet(taken, [&](const Point& p) { return inA(p) || inB(p); })) << "unite and take";

            fed_t i = a;
            i.intersectWith(b);
            EXPECT_TRUE(sameSet(i, [&](const Point& p) { return inA(p) && inB(p); })) << "intersection";

            fed_t iz = a;
            iz.intersectZoneReduced(z);
            EXPECT_TRUE(sameSet(iz, [&](const Point& p) { return inA(p) && inZ(p); })) << "intersect zone";

            fed_t d = a;
            d.subtract(b);
            EXPECT_TRUE(sameSet(d, [&](const Point& p) { return inA(p) && !inB(p); })) << "subtraction";

            fed_t dz = a;
            dz.subtractZone(z);
            EXPECT_TRUE(sameSet(dz, [&](const Point& p) { return inA(p) && !inZ(p); })) << "subtract zone";

            // Without a member in a, a newly made zone_t of that dimension is subtracted, and the
            // expected set counts it as empty: z has to come back whole.
            const fed_t zm = dbm::subtractZones(z, a.isEmpty() ? zone_t(sc.dim) : a.front());
            EXPECT_TRUE(sameSet(zm, [&](const Point& p) {
                return inZ(p) && !(a.isEmpty() ? false : a.front().containsRealPoint(p.data()));
            })) << "subtract zones";
        }
    }
}

// Inclusion on the grid in both directions is the reference for the exact relations. The
// reductions may change the list of members but not the set, whereas the hull may add points.
TEST(FedProperty, ExactRelationsAndReductionsKeepTheSet)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 100);
        for (int round = 0; round < sc.rounds; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t a = rnd.fed(sc.dim, 4);
            fed_t b = rnd.fed(sc.dim, 4);
            if (round % 3 == 0) b.uniteWith(a);  // make inclusion likely
            auto inA = [&](const Point& p) { return in(a, p); };

            const bool sub = subset(a, b);
            const bool sup = subset(b, a);
            EXPECT_EQ(a.includedIn(b), sub);
            // The relation is a set of bits, one for each direction of inclusion. Equal sets have
            // both, and sets that do not include each other have none.
            EXPECT_EQ(a.compareExact(b), (sub ? dbm::SUBSET : 0) | (sup ? dbm::SUPERSET : 0));
            // Member-wise answers may only be weaker than the exact ones.
            const dbm::relation_t mw = a.compareMembers(b);
            // Each bit of the member-wise answer must also be in the exact one, but not the other
            // way round. For one clock, 0 to 2 is covered by 0 to 1 together with 1 to 2, though
            // neither member includes it alone.
            EXPECT_EQ(mw & ~a.compareExact(b), 0);

            const zone_t z = rnd.zone(sc.dim);
            const fed_t zf(z);
            // Comparing with a zone, with its raw matrix or with a federation made of that zone
            // must give the same answer.
            EXPECT_EQ(a.compareZoneExact(z), a.compareExact(zf));
            EXPECT_EQ(a.compareMatrixExact(z.matrix(), sc.dim), a.compareExact(zf));

            for (int mode = 0; mode < 3; ++mode) {
                fed_t r = a;
                // The reductions work directly on the list of members. The copy is unshared before
                // each of them, so that a, the reference for the comparison, cannot change along
                // with it.
                r.unshare();
                fed_t::reduceByHull(r.header(), sc.dim, 0, mode);
                EXPECT_TRUE(sameSet(r, inA)) << "reduce mode " << mode;
                EXPECT_LE(r.size(), a.size());
            }
            fed_t red = a;
            red.unshare();
            fed_t::removeRedundantMembers(red);
            EXPECT_TRUE(sameSet(red, inA)) << "remove redundant";

            fed_t groups = a;
            groups.unshare();
            fed_t::reduceByGroups(groups);
            EXPECT_TRUE(sameSet(groups, inA)) << "reduce by groups";

            fed_t rebuilt = a;
            rebuilt.unshare();
            fed_t::rebuildFromHull(rebuilt);
            EXPECT_TRUE(sameSet(rebuilt, inA)) << "rebuild from hull";

            fed_t within = a;
            within.unshare();
            fed_t::removeIncludedWithin(within.header(), sc.dim);
            EXPECT_TRUE(sameSet(within, inA)) << "remove included within";

            // The hull is checked only for including a and for having at most one member; it is
            // zero members when a is empty.
            fed_t hull = a;
            hull.hullAll();
            EXPECT_TRUE(subset(a, hull));
            EXPECT_LE(hull.size(), 1u);
        }
    }
}

// Checks each update by asking where a point of the result came from: the predicate searches for
// an earlier point in a that the update would carry to p.
TEST(FedProperty, TimeAndClockUpdates)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 200);
        for (int round = 0; round < sc.rounds; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t a = rnd.fed(sc.dim);
            const fed_t b = rnd.fed(sc.dim);

            fed_t up = a;
            up.delay();
            // A point is in the delayed set if going back from it meets a, hence the sign -1; for
            // the past the search goes forward.
            EXPECT_TRUE(sameSet(up, [&](const Point& p) { return someDelayFrom(a, p, -1); })) << "delay";

            fed_t down = a;
            down.past();
            EXPECT_TRUE(sameSet(down, [&](const Point& p) { return someDelayFrom(a, p, +1); })) << "past";

            // Subtracting and then taking the past is the two steps in a row.
            fed_t both = a;
            both.subtractThenPast(b);
            fed_t steps = a;
            steps.subtract(b);
            steps.past();
            EXPECT_TRUE(sameSet(both, [&](const Point& p) { return in(steps, p); })) << "subtract then past";

            const uint32_t k = uint32_t(rnd.between(1, int(sc.dim) - 1));
            // Values up to 3 lie on both grids, which end at 7 and 4, so the plane x_k = v is
            // always among the points tested.
            const int v = rnd.between(0, 3);
            fed_t reset = a;
            reset.assignClock(k, v);
            // Resetting forgets the old value of clock k: p belongs to the result if it has the
            // value v there and some old value, with the other clocks unchanged, gives a point of
            // a.
            EXPECT_TRUE(sameSet(reset, [&](const Point& p) {
                if (p[k] != v) return false;
                for (double old = 0; old <= 2 * kGridMax; old += 0.125) {
                    Point q = p;
                    q[k] = old;
                    if (in(a, q)) return true;
                }
                return false;
            })) << "reset";

            const entry_t bound = rnd.coin() ? le(rnd.between(0, 4)) : lt(rnd.between(0, 4));
            fed_t cut = a;
            // Strict bounds with 0 may be drawn as well. They ask for x_k < 0 and leave nothing,
            // so the false result is tested too.
            const bool left = cut.restrictEntry(k, 0, bound);
            EXPECT_EQ(left, !cut.isEmpty());
            EXPECT_TRUE(sameSet(cut, [&](const Point& p) {
                const double c = dbm::boundValue(bound);
                return in(a, p) && (dbm::isStrict(bound) ? p[k] < c : p[k] <= c);
            })) << "restrict";
            // meetsConstraint has to foretell on the unchanged a whether the restriction leaves
            // anything.
            EXPECT_EQ(a.meetsConstraint(k, 0, bound), left);
        }
    }
}

// Some delay t >= 0 leads from p into g without meeting any member of
// avoid on the way (p and p + t included).
bool safeDelayInto(const fed_t& g, const fed_t& avoid, const Point& p)
{
    const uint32_t n = g.dimension();
    for (double t = 0; t <= 2 * kGridMax; t += 0.125) {
        Point q = p;
        for (uint32_t i = 1; i < n; ++i) q[i] += t;
        // The test against avoid comes before the one against g, so a point in both does not count
        // as reached. Starting inside avoid fails at t = 0 already.
        if (in(avoid, q)) return false;
        if (in(g, q)) return true;
    }
    return false;
}

// Compares the safe past with a search along the delay line from each grid point, then uses the
// confirmed result as the reference for the direct inclusion test.
TEST(FedProperty, SafePast)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 300);
        for (int round = 0; round < sc.rounds / 2; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t g = rnd.fed(sc.dim);
            const fed_t avoid = rnd.fed(sc.dim, 2);
            fed_t safe = g;
            safe.safePast(avoid, nullptr);
            EXPECT_TRUE(sameSet(safe, [&](const Point& p) { return safeDelayInto(g, avoid, p); }));

            const fed_t a = rnd.fed(sc.dim, 2);
            // The direct test has to give the same answer as building the safe past first and
            // testing inclusion in it.
            EXPECT_EQ(a.includedInSafePast(g, avoid), a.includedIn(safe));
        }
    }
}

// Some value of clock k (in eighths, far enough) turns p into a point of f.
bool someValueOf(const fed_t& f, uint32_t k, const Point& p)
{
    for (double old = 0; old <= 2 * kGridMax; old += 0.125) {
        Point q = p;
        q[k] = old;
        if (in(f, q)) return true;
    }
    return false;
}

// The three updates differ in what becomes of the old value of clock i: copy and offset forget it,
// so any old value will do, while a shift can be undone exactly.
TEST(FedProperty, CopyAndShiftOfClocks)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 400);
        for (int round = 0; round < sc.rounds; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t a = rnd.fed(sc.dim);
            const uint32_t i = uint32_t(rnd.between(1, int(sc.dim) - 1));
            uint32_t j = uint32_t(rnd.between(1, int(sc.dim) - 2));
            // Steps over i, so j is another clock and never the reference clock. With dimension 3
            // and i = 1 the only draw, 1, becomes 2.
            if (j >= i) ++j;
            const int d = rnd.between(0, 2);

            fed_t copied = a;
            copied.copyClock(i, j);
            EXPECT_TRUE(sameSet(copied, [&](const Point& p) { return p[i] == p[j] && someValueOf(a, i, p); }))
                << "copy x" << i << " := x" << j;

            fed_t offset = a;
            offset.updateClock(i, j, d);
            EXPECT_TRUE(sameSet(offset, [&](const Point& p) { return p[i] == p[j] + d && someValueOf(a, i, p); }))
                << "x" << i << " := x" << j << " + " << d;

            const int by = rnd.between(-2, 2);
            fed_t shifted = a;
            shifted.shiftClock(i, by);
            EXPECT_TRUE(sameSet(shifted, [&](const Point& p) {
                // Undoes the shift. With by = 2 the point x_i = 1 would come from -1, which is no
                // valuation, so it must not be in the result. With by = -2 it comes from 3.
                Point q = p;
                q[i] -= by;
                return q[i] >= 0 && in(a, q);
            })) << "shift x" << i << " by " << by;
        }
    }
}

// The region of p for the maximal constants max (clocks beyond their
// constant, or unused, all alike), extended by the side of p of every given
// constraint. Extrapolation may only add points whose key some point of the
// original federation has.
uint64_t regionKey(const Point& p, uint32_t n, const int32_t* max, const std::vector<difference_t>& sides)
{
    // Fields are packed from the left: 6 bits per clock, 2 per pair of clocks and 1 per
    // constraint. With three clocks and at most two constraints that is 26 bits, so nothing is
    // shifted out. Keys are comparable only for the same n, max and sides.
    uint64_t key = 0;
    auto put = [&](uint64_t v, int bits) { key = (key << bits) | v; };
    auto low = [&](uint32_t i) { return max[i] != dbm::UNUSED_CLOCK && p[i] <= max[i]; };
    for (uint32_t i = 1; i < n; ++i) {
        // 0 beyond the constant, else 1 + twice the integer part + (fraction > 0)
        put(low(i) ? 1 + 2 * uint64_t(std::floor(p[i])) + (p[i] != std::floor(p[i])) : 0, 6);
    }
    for (uint32_t i = 1; i < n; ++i) {
        for (uint32_t j = i + 1; j < n; ++j) {
            // A pair is left out when either clock is beyond its constant. The clock fields before
            // it already show which pairs are left out, so equal keys also have the same layout.
            if (!low(i) || !low(j)) continue;
            const double fi = p[i] - std::floor(p[i]);
            const double fj = p[j] - std::floor(p[j]);
            put(fi < fj ? 0 : fi > fj ? 2 : 1, 2);
        }
    }
    for (const difference_t& c : sides) {
        const double diff = p[c.i] - p[c.j];
        const double v = dbm::boundValue(c.bound);
        // As p[0] is 0, a constraint with the reference clock on one side is handled as a bound on
        // a single clock.
        put(dbm::isStrict(c.bound) ? diff < v : diff <= v, 1);
    }
    return key;
}

// Every point of the extrapolated federation lies in the region (and on the
// sides of the constraints) of some point of the original.
::testing::AssertionResult withinRegionsOf(const fed_t& result, const fed_t& original, const int32_t* max,
                                           const std::vector<difference_t>& sides = {})
{
    const uint32_t n = original.dimension();
    // The first walk collects the keys of all points of the original, and the second looks for a
    // point of the result whose key is not among them. The first must cover the whole grid, hence
    // its constant true.
    std::set<uint64_t> keys;
    forGrid(n, [&](const Point& p) {
        if (in(original, p)) keys.insert(regionKey(p, n, max, sides));
        return true;
    });
    Point bad{};
    bool found = false;
    forGrid(n, [&](const Point& p) {
        if (!in(result, p) || keys.count(regionKey(p, n, max, sides)) != 0) return true;
        bad = p;
        found = true;
        return false;
    });
    if (!found) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "new region at (";
    for (uint32_t i = 1; i < n; ++i) r << (i > 1 ? ", " : "") << bad[i];
    return r << ")";
}

// Each form is checked from two sides: it may lose no point of a, and where a single constant per
// clock applies, it may add only points from regions that a already meets.
TEST(FedProperty, ExtrapolationsOnlyAddEquivalentPoints)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 500);
        for (int round = 0; round < sc.rounds / 2; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t a = rnd.fed(sc.dim);
            int32_t max[4] = {0, 0, 0, 0};
            int32_t lower[4] = {0, 0, 0, 0};
            int32_t upper[4] = {0, 0, 0, 0};
            for (uint32_t i = 1; i < sc.dim; ++i) {
                // About one clock in five is unused; the others get a constant from 0 to
                // kMaxConst. Index 0 stays 0 for the reference clock.
                max[i] = rnd.between(0, 4) == 0 ? dbm::UNUSED_CLOCK : rnd.between(0, kMaxConst);
                lower[i] = rnd.between(0, kMaxConst);
                upper[i] = rnd.between(0, kMaxConst);
            }

            fed_t classic = a;
            classic.extrapolateMax(max);
            EXPECT_TRUE(subset(a, classic)) << "extrapolateMax";
            EXPECT_TRUE(withinRegionsOf(classic, a, max)) << "extrapolateMax";

            fed_t diagonal = a;
            diagonal.extrapolateByMax(max);
            EXPECT_TRUE(subset(classic, diagonal)) << "extrapolateByMax";
            EXPECT_TRUE(withinRegionsOf(diagonal, a, max)) << "extrapolateByMax";

            // The lower/upper forms with both arrays equal to max are the
            // forms with one array.
            fed_t lu = a;
            lu.extrapolateLowerUpper(max, max);
            EXPECT_EQ(lu.compareExact(classic), dbm::EQUAL) << "extrapolateLowerUpper";
            fed_t luDiagonal = a;
            luDiagonal.extrapolateByLowerUpper(max, max);
            EXPECT_TRUE(subset(a, luDiagonal)) << "extrapolateByLowerUpper";
            EXPECT_TRUE(withinRegionsOf(luDiagonal, a, max)) << "extrapolateByLowerUpper";

            fed_t luApart = a;
            luApart.extrapolateLowerUpper(lower, upper);
            // Only inclusion is checked for differing arrays, because the region key knows a
            // single constant per clock.
            EXPECT_TRUE(subset(a, luApart)) << "extrapolateLowerUpper apart";
            fed_t luApartDiagonal = a;
            luApartDiagonal.extrapolateByLowerUpper(lower, upper);
            EXPECT_TRUE(subset(luApart, luApartDiagonal)) << "extrapolateByLowerUpper apart";

            // Kept constraints: no point changes side of any of them.
            std::vector<difference_t> keep;
            const int count = rnd.between(0, 2);
            for (int c = 0; c < count; ++c) {
                const uint32_t i = uint32_t(rnd.between(0, int(sc.dim) - 1));
                uint32_t j = uint32_t(rnd.between(0, int(sc.dim) - 2));
                if (j >= i) ++j;
                const int v = rnd.between(-kMaxConst, kMaxConst);
                keep.push_back({i, j, rnd.coin() ? le(v) : lt(v)});
            }
            int32_t bounded[4] = {0, 0, 0, 0};
            for (uint32_t i = 1; i < sc.dim; ++i) bounded[i] = rnd.between(0, kMaxConst);
            fed_t kept = a;
            kept.extrapolateKeepingConstraints(keep.data(), keep.data() + keep.size(), bounded);
            EXPECT_TRUE(subset(a, kept)) << "extrapolateKeepingConstraints";
            // The same constraints go into the key, so a point that was added across one of them
            // would have no counterpart in a.
            EXPECT_TRUE(withinRegionsOf(kept, a, bounded, keep)) << "extrapolateKeepingConstraints";
        }
    }
}

// The times at which the delay line from x lies in one zone: an interval from
// a to b, each end open or closed, b infinite when the zone is unbounded.
struct TimeInterval {
    double a, b;
    bool aOpen, bOpen, empty;
};

// Intersects the intervals that the single bounds allow, starting from all t >= 0. The end at
// infinity counts as open.
TimeInterval timesIn(const zone_t& z, const Point& x)
{
    const uint32_t n = z.dimension();
    const double inf = std::numeric_limits<double>::infinity();
    TimeInterval t{0, inf, false, true, false};
    for (uint32_t i = 1; i < n; ++i) {
        const entry_t lo = z.at(0, i);
        // The entry bounds -x_i, so the lower bound is its negative. For x_i >= 3 the entry holds
        // -3, and from x_i = 1 the zone is entered at 3 - 1 = 2.
        const double from = -dbm::boundValue(lo) - x[i];
        // When two bounds give the same time the strict one wins, as the intersection then leaves
        // that moment out. The same goes for the end below.
        if (from > t.a || (from == t.a && dbm::isStrict(lo))) {
            t.a = from;
            t.aOpen = dbm::isStrict(lo);
        }
        // Differences of clocks do not change with the delay.
        for (uint32_t j = 1; j < n; ++j) {
            const entry_t e = z.at(i, j);
            if (i == j || dbm::isInfinite(e)) continue;
            const double diff = x[i] - x[j];
            const double v = dbm::boundValue(e);
            if (dbm::isStrict(e) ? !(diff < v) : !(diff <= v)) t.empty = true;
        }
        const entry_t hi = z.at(i, 0);
        if (dbm::isInfinite(hi)) continue;
        const double to = dbm::boundValue(hi) - x[i];
        if (to < t.b || (to == t.b && dbm::isStrict(hi))) {
            t.b = to;
            t.bOpen = dbm::isStrict(hi);
        }
    }
    // An interval reduced to one moment is non-empty only if both ends are closed.
    t.empty = t.empty || t.a > t.b || (t.a == t.b && (t.aOpen || t.bOpen));
    return t;
}

// A moment on the delay line, exact or an infinitesimal before or after.
struct Moment {
    double t;
    int side;  // -1 just before, 0 at, +1 just after
    bool operator<(const Moment& o) const { return t < o.t || (t == o.t && side < o.side); }
};

bool holds(const TimeInterval& in, const Moment& m)
{
    if (in.empty) return false;
    // At the start itself, the moment just after is always inside, the exact one only if the end
    // is closed, and the one just before never. The end of the interval mirrors this.
    const bool afterStart = m.t > in.a || (m.t == in.a && (m.side > 0 || (m.side == 0 && !in.aOpen)));
    const bool beforeEnd = m.t < in.b || (m.t == in.b && (m.side < 0 || (m.side == 0 && !in.bOpen)));
    return afterStart && beforeEnd;
}

// Works out entry and exit of the delay line from the interval of each member, then compares them
// with the approximate doubles and the exact bounds that delayInterval gives.
TEST(FedProperty, DelayIntervalFollowsTheMembers)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 600);
        for (int round = 0; round < sc.rounds; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            // Members mostly bounded above, so that delays end and chain.
            fed_t f(sc.dim);
            for (int k = rnd.between(0, 4); k > 0; --k) {
                zone_t z = rnd.zone(sc.dim);
                for (uint32_t i = 1; i < sc.dim && !z.isEmpty(); ++i) {
                    const int v = rnd.between(0, 2 * kMaxConst);
                    // Three times out of four a clock gets one more upper bound. This can empty
                    // the zone, which ends the loop, and such a zone is then not linked.
                    if (rnd.between(0, 3) != 0) z.restrictEntry(i, 0, rnd.coin() ? le(v) : lt(v));
                }
                if (z.isEmpty()) continue;
                dbm::fed_node_t* node = fed_t::allocateNode(nullptr);
                node->zone = z;
                f.pushNode(node);
            }
            for (int probe = 0; probe < 6; ++probe) {
                Point x{};
                // Starts on quarters from 0 to kMaxConst. The differences from integer bounds are
                // exact in double, which is why the ends can be compared with equality further
                // down.
                for (uint32_t i = 1; i < sc.dim; ++i) x[i] = rnd.between(0, kMaxConst * 4) * 0.25;
                SCOPED_TRACE(::testing::Message() << "x = (" << x[1] << ", " << x[2] << ", " << x[3] << ")");
                std::vector<TimeInterval> times;
                for (const zone_t& z : f) times.push_back(timesIn(z, x));

                // Entry: the earliest start; a strict one is entered just after.
                Moment entry{inf, 0};
                for (const TimeInterval& t : times) {
                    if (!t.empty && Moment{t.a, t.aOpen ? 1 : 0} < entry) entry = {t.a, t.aOpen ? 1 : 0};
                }
                // Exit: from the entry, move on to the latest end of any member
                // that holds the current moment, until none reaches further.
                Moment at = entry;
                // Chains members that share a moment. From 0, the intervals [0, 2] and [2, 5] lead
                // to 5 because both hold 2. With [0, 2) and [2, 5] the exit stays just before 2, a
                // moment the second does not hold. It ends because each step moves strictly later
                // among a finite number of ends.
                for (bool moved = entry.t < inf; moved && at.t < inf;) {
                    moved = false;
                    for (const TimeInterval& t : times) {
                        if (!holds(t, at)) continue;
                        const Moment end{t.b, t.bOpen ? -1 : 0};
                        if (at < end) {
                            at = end;
                            moved = true;
                        }
                    }
                }

                // All outputs start at -1, which is no possible time, so an output that was not
                // written shows up in the comparisons.
                double lo = -1, hi = -1;
                const bool entered = f.delayInterval(x.data(), sc.dim, &lo, &hi);
                ASSERT_EQ(entered, entry.t < inf) << f.describe(NamedClocks(), true) << " entry " << entry.t;
                // The bound outputs give the window's ends exactly.
                double lo2 = -1, hi2 = -1, from = -1, to = -1;
                bool fromStrict = false, toStrict = false;
                // The longer form must agree with the shorter one in its answer and in the
                // approximate window, whether or not the line enters.
                EXPECT_EQ(f.delayInterval(x.data(), sc.dim, &lo2, &hi2, &from, &fromStrict, &to, &toStrict), entered);
                EXPECT_EQ(lo2, lo);
                EXPECT_EQ(hi2, hi);
                // Without an entry only the upper outputs are fixed, at zero and not strict;
                // nothing is asked of the lower ones.
                if (!entered) {
                    EXPECT_EQ(hi, 0.0);
                    EXPECT_EQ(to, 0.0);
                    EXPECT_FALSE(toStrict);
                    continue;
                }
                EXPECT_EQ(from, entry.t);
                EXPECT_EQ(fromStrict, entry.side != 0);
                if (at.side > 0) {
                    EXPECT_EQ(to, base::nextAbove(entry.t, 2e-6));
                    EXPECT_TRUE(toStrict);
                } else {
                    EXPECT_EQ(to, at.t);
                    EXPECT_EQ(toStrict, at.side < 0 || at.t == inf);
                }
                if (entry.side == 0) {
                    EXPECT_EQ(lo, entry.t);
                } else {
                    // After a strict start the returned time must be a usable one: really later
                    // than the bound, but by less than 1e-5. An open end is treated alike from
                    // below.
                    EXPECT_GT(lo, entry.t);
                    EXPECT_LT(lo, entry.t + 1e-5);
                }
                if (at.t == inf) {
                    EXPECT_EQ(hi, inf);
                } else if (at.side == 0) {
                    EXPECT_NEAR(hi, at.t, 1e-9);
                } else if (at.side < 0) {
                    EXPECT_LT(hi, at.t);
                    EXPECT_GT(hi, at.t - 1e-5);
                } else {
                    EXPECT_EQ(hi, lo);  // entered just after a strict bound, and no further
                }
            }
        }
    }
}

TEST(FedProperty, PickedValuationLiesInTheFirstMember)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 700);
        for (int round = 0; round < sc.rounds; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t f = rnd.fed(sc.dim);
            // The start value -1 shows that the reference clock is written too and set to 0.
            double v[4] = {-1, -1, -1, -1};
            if (f.isEmpty()) {
                // An empty federation has no valuation to offer, and the call has to say so by
                // throwing.
                EXPECT_THROW(f.pickValuation(v), std::out_of_range);
                continue;
            }
            f.pickValuation(v);
            EXPECT_EQ(v[0], 0.0);
            EXPECT_TRUE(f.front().containsRealPoint(v));
        }
    }
}

// Whether p lies in z at a non-strict upper bound of some clock (upper), or
// at a non-strict lower bound (lower); and whether it lies in z with every
// such bound made strict.
bool onNonStrictBound(const zone_t& z, const Point& p, bool upper)
{
    if (!z.containsRealPoint(p.data())) return false;
    for (uint32_t i = 1; i < z.dimension(); ++i) {
        const entry_t e = upper ? z.at(i, 0) : z.at(0, i);
        if (dbm::isInfinite(e) || dbm::isStrict(e)) continue;
        // Column 0 holds an upper bound as it is and row 0 a lower bound negated: x >= 2 is stored
        // as -2, and the factor -1 turns it back into 2. A clock at 0 under x >= 0 therefore
        // counts as being on its lower bound.
        if (p[i] == (upper ? 1 : -1) * double(dbm::boundValue(e))) return true;
    }
    return false;
}

bool insideStrictBounds(const zone_t& z, const Point& p, bool upper)
{
    return z.containsRealPoint(p.data()) && !onNonStrictBound(z, p, upper);
}

// Runs each check for the upper and the lower side with the same predicates. Both results are
// defined by single members, so they depend on how a is divided and not only on its set of points.
TEST(FedProperty, BoundariesAndStrictBounds)
{
    for (const Scenario& sc : kScenarios) {
        sc.use();
        Random rnd(sc.seed + 800);
        for (int round = 0; round < sc.rounds; ++round) {
            SCOPED_TRACE(::testing::Message() << "dim " << sc.dim << " round " << round);
            const fed_t a = rnd.fed(sc.dim);
            for (const bool upper : {true, false}) {
                SCOPED_TRACE(upper ? "upper" : "lower");
                auto onBoundary = [&](const Point& p) {
                    bool on = false;
                    bool kept = false;
                    for (const zone_t& z : a) {
                        on = on || onNonStrictBound(z, p, upper);
                        kept = kept || (a.size() >= 2 && insideStrictBounds(z, p, upper));
                    }
                    // A boundary point of one member is dropped if it lies strictly inside
                    // another. For one clock, with members 0 to 2 and 1 to 5, the upper boundary
                    // is 5 alone, as 2 is inside the second.
                    return on && !kept;
                };
                EXPECT_TRUE(sameSet(upper ? a.upperBoundary() : a.lowerBoundary(), onBoundary)) << "boundary";

                fed_t strict = a;
                // Making bounds strict can empty members, such as one where a clock has a single
                // value, so the returned flag must tell whether anything is left.
                const bool left = upper ? strict.strictUpperBounds() : strict.strictLowerBounds();
                EXPECT_EQ(left, !strict.isEmpty());
                // A point stays if at least one member still holds it. With the members 0 to 2 and
                // 1 to 5, the point 2 is lost from the first but remains through the second.
                EXPECT_TRUE(sameSet(strict, [&](const Point& p) {
                    for (const zone_t& z : a) {
                        if (insideStrictBounds(z, p, upper)) return true;
                    }
                    return false;
                })) << "strict bounds";
            }
        }
    }
}

}  // namespace
