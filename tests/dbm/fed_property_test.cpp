// Exact semantics of the federation algebra, checked on small random
// federations over two and three clocks against brute force on a grid of
// rational points. Bounds are small integers, so a grid of quarters holds a
// point of every region over up to three clocks (0 < x < y < z < 1 included),
// and delays in eighths reach every region a delay line through such a point
// crosses.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <vector>

#include "dbm/fed.h"
#include "tests/dbm/fed_test_support.h"

using namespace fedtest;

namespace {

// Constants of the random zones stay within kMaxConst; the grid reaches
// clocks * kMaxConst + 1 so that it also meets the regions far out along a
// chain of differences (x > c, y - x > c, z - y > c). Set per scenario.
int kMaxConst = 4;
double kGridMax = 9.0;
constexpr double kGridStep = 0.25;

class Random {
public:
    explicit Random(uint32_t seed) : gen_(seed) {}
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    bool coin() { return between(0, 1) == 1; }

    zone_t zone(uint32_t n)
    {
        for (;;) {
            zone_t z(n);
            z.setUnconstrained();
            const int cuts = between(1, 2 * int(n) - 1);
            bool ok = true;
            for (int c = 0; c < cuts && ok; ++c) {
                const uint32_t i = uint32_t(between(0, int(n) - 1));
                uint32_t j = uint32_t(between(0, int(n) - 2));
                if (j >= i) ++j;
                int v;
                if (i == 0) v = -between(0, kMaxConst);       // lower bound of x_j
                else if (j == 0) v = between(0, kMaxConst);   // upper bound of x_i
                else v = between(-kMaxConst, kMaxConst);      // difference
                const entry_t b = coin() ? le(v) : lt(v);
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
        if (!nonNegative) return false;
        if (in(f, q)) return true;
    }
    return false;
}

struct Scenario {
    uint32_t dim;
    uint32_t seed;
    int rounds;
    int maxConst;

    void use() const
    {
        kMaxConst = maxConst;
        kGridMax = (dim - 1) * maxConst + 1;
    }
};

const Scenario kScenarios[] = {{3, 11, 80, 3}, {4, 12, 30, 1}};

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

            const fed_t zm = dbm::subtractZones(z, a.isEmpty() ? zone_t(sc.dim) : a.front());
            EXPECT_TRUE(sameSet(zm, [&](const Point& p) {
                return inZ(p) && !(a.isEmpty() ? false : a.front().containsRealPoint(p.data()));
            })) << "subtract zones";
        }
    }
}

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
            EXPECT_EQ(a.compareExact(b), (sub ? dbm::SUBSET : 0) | (sup ? dbm::SUPERSET : 0));
            // Member-wise answers may only be weaker than the exact ones.
            const dbm::relation_t mw = a.compareMembers(b);
            EXPECT_EQ(mw & ~a.compareExact(b), 0);

            const zone_t z = rnd.zone(sc.dim);
            const fed_t zf(z);
            EXPECT_EQ(a.compareZoneExact(z), a.compareExact(zf));
            EXPECT_EQ(a.compareMatrixExact(z.matrix(), sc.dim), a.compareExact(zf));

            for (int mode = 0; mode < 3; ++mode) {
                fed_t r = a;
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

            fed_t hull = a;
            hull.hullAll();
            EXPECT_TRUE(subset(a, hull));
            EXPECT_LE(hull.size(), 1u);
        }
    }
}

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
            const int v = rnd.between(0, 3);
            fed_t reset = a;
            reset.assignClock(k, v);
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
            const bool left = cut.restrictEntry(k, 0, bound);
            EXPECT_EQ(left, !cut.isEmpty());
            EXPECT_TRUE(sameSet(cut, [&](const Point& p) {
                const double c = dbm::boundValue(bound);
                return in(a, p) && (dbm::isStrict(bound) ? p[k] < c : p[k] <= c);
            })) << "restrict";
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
        if (in(avoid, q)) return false;
        if (in(g, q)) return true;
    }
    return false;
}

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
            EXPECT_EQ(a.includedInSafePast(g, avoid), a.includedIn(safe));
        }
    }
}

}  // namespace
