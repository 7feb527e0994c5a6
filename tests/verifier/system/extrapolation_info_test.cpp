/*
 * Checks how per-clock lower and upper bounds and clock difference constraints are collected from
 * expressions, merged, and carried backwards over clock copies. An ExtrapolationInfo is itself an
 * expression visitor: accepting it on a guard adds what the guard compares clocks with. Bounds
 * only grow, so repeated visits and merges build up, and the raise and merge calls return whether
 * anything changed. Most tests therefore start from a fresh object and compare both bound maps and
 * the printed constraints.
 */
#include "verifier/system/extrapolation_info.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "verifier/system/constraint_expression.h"
#include "verifier/system/exceptions.h"

namespace {

// Clock indices; index 0 is the reference clock, present with bound 0 from the start.
constexpr int32_t x = 1;
constexpr int32_t y = 2;
constexpr int32_t z = 3;

using Bounds = ExtrapolationInfo::BoundMap;

std::string textOf(const ExtrapolationInfo& info)
{
    std::ostringstream os;
    os << info;
    return os.str();
}

std::string constraintsOf(const ExtrapolationInfo& info)
{
    const std::string text = textOf(info);
    // 24 is the length of the heading searched for. The final newline stays in, so an info without
    // constraints gives "\n".
    return text.substr(text.rfind("Difference constraints: ") + 24);
}

TEST(ExtrapolationInfo, StartsWithTheReferenceClockOnly)
{
    EXPECT_EQ(textOf(ExtrapolationInfo()), "Maximum lower bounds: (0,0) \n"
                                           "Maximum upper bounds: (0,0) \n"
                                           "Difference constraints: \n");
}

TEST(ExtrapolationInfo, RaisesBoundsOnlyUpwards)
{
    ExtrapolationInfo info;
    EXPECT_TRUE(info.raiseUpperBound(x, 4));
    EXPECT_FALSE(info.raiseUpperBound(x, 4));
    EXPECT_FALSE(info.raiseUpperBound(x, 3));
    EXPECT_TRUE(info.raiseUpperBound(x, 5));
    // -1073741823 and anything below it count as no bound, so raising to them changes nothing and
    // creates no entry; one above it is the smallest bound that does.
    EXPECT_FALSE(info.raiseLowerBound(y, -1073741823));
    EXPECT_FALSE(info.raiseLowerBound(y, INT_MIN));
    EXPECT_TRUE(info.raiseLowerBound(y, -1073741822));
    EXPECT_TRUE(info.raiseLowerBound(y, -2));
    // The reference clock already has bound 0.
    EXPECT_FALSE(info.raiseLowerBound(0, 0));
    EXPECT_EQ(info.getUpperBounds(), (Bounds{{0, 0}, {x, 5}}));
    EXPECT_EQ(info.getLowerBounds(), (Bounds{{0, 0}, {y, -2}}));
}

TEST(ExtrapolationInfo, TakesBoundsFromSimpleConstraints)
{
    struct Case
    {
        const char* name;
        // The third number packs bound and strictness as 2 * bound, plus 1 for <=. So x < 5 is 10,
        // x - y <= 4 is 9, and x > 3, taken as 0 - x < -3, is -6.
        dbm::difference_t constraint;
        Bounds lower;
        Bounds upper;
        std::string constraints;
    };
    // A difference with a bound of 0 or more raises its left clock in both maps, one with a bound
    // of 0 or less raises its right clock to the negated bound: x - y < -2 gives y the bound 2.
    // Constraints that exclude nothing, such as x >= 0 or a clock against itself, leave no trace,
    // and neither does the negative upper bound x <= -1.
    const Case cases[] = {
        {"x < 5", {x, 0, 10}, {{0, 0}}, {{0, 0}, {x, 5}}, "\n"},
        {"x > 3", {0, x, -6}, {{0, 0}, {x, 3}}, {{0, 0}}, "\n"},
        {"x > 0", {0, x, 0}, {{0, 0}, {x, 0}}, {{0, 0}}, "\n"},
        {"x >= 0", {0, x, 1}, {{0, 0}}, {{0, 0}}, "\n"},
        {"x <= -1", {x, 0, -1}, {{0, 0}}, {{0, 0}}, "\n"},
        {"x - x <= 3", {x, x, 7}, {{0, 0}}, {{0, 0}}, "\n"},
        {"x - y <= 0", {x, y, 1}, {{0, 0}, {x, 0}, {y, 0}}, {{0, 0}, {x, 0}, {y, 0}}, "x1-x2<=0 \n"},
        {"x - y <= 4", {x, y, 9}, {{0, 0}, {x, 4}}, {{0, 0}, {x, 4}}, "x1-x2<=4 \n"},
        {"x - y < -2", {x, y, -4}, {{0, 0}, {y, 2}}, {{0, 0}, {y, 2}}, "x1-x2<-2 \n"},
    };
    for (const Case& c : cases) {
        ExtrapolationInfo info;
        ExpressionRef constraint = new SimpleConstraintExpr(c.constraint);
        constraint->accept(info);
        EXPECT_EQ(info.getLowerBounds(), c.lower) << c.name;
        EXPECT_EQ(info.getUpperBounds(), c.upper) << c.name;
        EXPECT_EQ(constraintsOf(info), c.constraints) << c.name;
    }
}

// left - right < bound (<= unless strict) for a bound anywhere in [lo, hi].
ExpressionRef clockRange(ClockSet left, ClockSet right, int32_t lo, int32_t hi, bool strict)
{
    // The two constants name the first clock of each set, or the reference clock for an empty set.
    // The sets list the clocks that each side may stand for, and lo and hi the values that the
    // bound may take.
    return new ClockExpr(ClockConstraint(new Constant(left.empty() ? 0 : *left.begin()),
                                         new Constant(right.empty() ? 0 : *right.begin()),
                                         new Constant(lo), strict, left, right, lo, hi, {}));
}

// Constraints are formed for pairs of a left and a right clock, leaving out a clock paired with
// itself. That is why {x, y} against {x} gives just x2-x1<=1, while both left clocks still get the
// bound 1.
TEST(ExtrapolationInfo, TakesBoundsFromClockConstraints)
{
    struct Case
    {
        const char* name;
        ExpressionRef expression;
        Bounds lower;
        Bounds upper;
        std::string constraints;
    };
    // One difference is kept per value of the range: [2,4] gives <=2, <=3 and <=4. If the range
    // reaches 0 or below, the negated constraint is kept for its values too, with strictness
    // flipped: x - y < -1 also gives x2-x1<=1. If it lies wholly below 0, the negated form alone
    // is kept, so [-3,-2] gives x2-x1<3 and x2-x1<2. Bounds come from the ends of the range: hi
    // for left clocks, -lo for right ones.
    const Case cases[] = {
        {"x - y <= [2,4]", clockRange({x}, {y}, 2, 4, false), {{0, 0}, {x, 4}}, {{0, 0}, {x, 4}},
         "x1-x2<=2 x1-x2<=3 x1-x2<=4 \n"},
        {"x - y < [-1,0]", clockRange({x}, {y}, -1, 0, true), {{0, 0}, {x, 0}, {y, 1}},
         {{0, 0}, {x, 0}, {y, 1}}, "x1-x2<-1 x1-x2<0 x2-x1<=0 x2-x1<=1 \n"},
        {"x - y <= [0,0]", clockRange({x}, {y}, 0, 0, false), {{0, 0}, {x, 0}},
         {{0, 0}, {x, 0}}, "x1-x2<=0 x2-x1<0 \n"},
        {"x - y <= [-3,-2]", clockRange({x}, {y}, -3, -2, false), {{0, 0}, {y, 3}},
         {{0, 0}, {y, 3}}, "x2-x1<2 x2-x1<3 \n"},
        {"x,y - x <= 1", clockRange({x, y}, {x}, 1, 1, false), {{0, 0}, {x, 1}, {y, 1}},
         {{0, 0}, {x, 1}, {y, 1}}, "x2-x1<=1 \n"},
        {"x <= [-2,6]", clockRange({x, y}, {}, -2, 6, false), {{0, 0}},
         {{0, 0}, {x, 6}, {y, 6}}, "\n"},
        {"x <= -2", clockRange({x}, {}, -2, -2, false), {{0, 0}}, {{0, 0}, {x, -2}}, "\n"},
        {"-x < -3", clockRange({}, {x}, -3, -3, true), {{0, 0}, {x, 3}}, {{0, 0}}, "\n"},
        {"-x < 0", clockRange({}, {x}, 0, 0, true), {{0, 0}, {x, 0}}, {{0, 0}}, "\n"},
        {"-x <= 0", clockRange({}, {x}, 0, 0, false), {{0, 0}}, {{0, 0}}, "\n"},
    };
    for (const Case& c : cases) {
        ExtrapolationInfo info;
        c.expression->accept(info);
        EXPECT_EQ(info.getLowerBounds(), c.lower) << c.name;
        EXPECT_EQ(info.getUpperBounds(), c.upper) << c.name;
        EXPECT_EQ(constraintsOf(info), c.constraints) << c.name;
    }
}

TEST(ExtrapolationInfo, VisitsEveryConstraintOfAConjunction)
{
    ExtrapolationInfo info;
    ExpressionRef guard = new OrExpr(
        makeConjunction(clockRange({x}, {}, 5, 5, true), clockRange({}, {y}, -2, -2, false)),
        new AndExpr(new SimpleConstraintExpr({z, 0, 3}), new Constant(1)));
    // The walk has to pass through the disjunction, the conjunction and the AndExpr to reach the
    // three constraints. The raw 3 for z stands for <= 1, hence its bound.
    guard->accept(info);
    EXPECT_EQ(info.getLowerBounds(), (Bounds{{0, 0}, {y, 2}}));
    EXPECT_EQ(info.getUpperBounds(), (Bounds{{0, 0}, {x, 5}, {z, 1}}));
}

// A bound read from a variable of the full int range would enumerate 2^32
// values per pair of clocks.
TEST(ExtrapolationInfo, RefusesBoundRangesTooWideToEnumerate)
{
    ClockSet many;
    for (int32_t clock = 1; clock <= 33; ++clock)
        many.insert(clock);
    // 33 clocks on both sides make 33 * 32 ordered pairs of different clocks. Dividing the limit
    // by that and adding 1 gives the smallest number of values whose product with the pairs
    // exceeds the limit.
    const int64_t values = ExtrapolationInfo::enumerationLimit / (33 * 32) + 1;
    struct Case
    {
        const char* name;
        ExpressionRef expression;
    };
    const Case cases[] = {
        {"full int range", clockRange({x}, {y}, INT_MIN, INT_MAX, false)},
        {"just above the limit", clockRange(many, many, 0, int32_t(values - 1), true)},
        {"second constraint", makeConjunction(clockRange({x}, {}, 5, 5, false),
                                              clockRange({y}, {x}, -1, INT_MAX, false))},
    };
    for (const Case& c : cases) {
        ExtrapolationInfo info;
        try {
            c.expression->accept(info);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const CompileError& e) {
            EXPECT_STREQ(e.what(), "$Out_of_range_clock_constraint") << c.name;
            EXPECT_EQ(e.getPosition(), TextRange(0, 2147483647)) << c.name;
        }
        // A refusal must leave the info as it was. In the last case the first constraint alone
        // would have given x the upper bound 5, so nothing may be stored before the whole
        // conjunction has been checked.
        EXPECT_TRUE(info == ExtrapolationInfo()) << c.name << " changed the info";
    }
    // Within the limit: the range of a plain int between two clocks, and bounds
    // too large to encode, which wrap instead of overflowing.
    ExtrapolationInfo info;
    clockRange({x}, {y}, -32767, 32767, false)->accept(info);
    // -32767 to 32767 holds 65535 values. The range has 0 inside, so each value is kept in both
    // directions.
    EXPECT_EQ(info.getDifferenceConstraints().size(), 2u * 65535u);
    clockRange({x}, {y}, INT_MAX - 1, INT_MAX, false)->accept(info);
    clockRange({x}, {y}, INT_MIN, INT_MIN + 1, false)->accept(info);
    clockRange({y}, {}, INT_MIN, INT_MIN, true)->accept(info);
    clockRange({}, {z}, INT_MIN, INT_MIN, true)->accept(info);
    EXPECT_EQ(info.getUpperBounds().at(x), INT_MAX);
    // The negation of INT_MIN does not fit into an int32_t; the bound ends at INT_MAX instead.
    EXPECT_EQ(info.getLowerBounds().at(z), INT_MAX);
}

TEST(ExtrapolationInfo, BoundQueriesPinTheirClocksForGood)
{
    ExtrapolationInfo info;
    ExpressionRef sup = new ClockSupExpr(new Constant(x), {x, y});
    // A supremum query raises both maps of its clocks to 1073741823. The later x <= 5 cannot lower
    // that, since bounds never go down.
    sup->accept(info);
    clockRange({x}, {}, 5, 5, false)->accept(info);
    EXPECT_EQ(info.getLowerBounds(), (Bounds{{0, 0}, {x, 1073741823}, {y, 1073741823}}));
    EXPECT_EQ(info.getUpperBounds(), (Bounds{{0, 0}, {x, 1073741823}, {y, 1073741823}}));

    ExtrapolationInfo viaInf;
    ExpressionRef inf = new ClockInfExpr(new Constant(z), {z});
    viaInf.raiseUpperBound(z, 7);
    inf->accept(viaInf);
    ExtrapolationInfo viaBound;
    // The cast to a reference throws if an infimum is not also a ClockSupExpr, so this relies on
    // the class relation as well as on both calls having the same effect.
    viaBound.visitClockBound(dynamic_cast<ClockSupExpr&>(*inf));
    EXPECT_EQ(viaInf.getUpperBounds().at(z), 1073741823);
    // The earlier bound of 7 is simply overtaken and leaves no difference behind.
    EXPECT_TRUE(viaInf == viaBound);
}

ExtrapolationInfo sample()
{
    ExtrapolationInfo info;
    info.raiseLowerBound(x, 3);
    info.raiseUpperBound(y, 5);
    // The raw 9 is x - y <= 4, which lifts x to 4 in both maps, above the 3 set before. The sample
    // thus holds lower x 4, and upper x 4 and y 5.
    ExpressionRef diagonal = new SimpleConstraintExpr({x, y, 9});
    diagonal->accept(info);
    return info;
}

TEST(ExtrapolationInfo, MergesTheOthersBoundsAndConstraints)
{
    ExtrapolationInfo info = sample();
    // Source and target are the same object here, so merging must cope with reading what it
    // writes.
    EXPECT_FALSE(info.merge(info));
    EXPECT_FALSE(info.merge(ExtrapolationInfo()));

    ExtrapolationInfo other;
    other.raiseLowerBound(x, 2);
    // x already has the lower bound 4, so 2 adds nothing and the merge reports no change.
    EXPECT_FALSE(info.merge(other));
    other.raiseUpperBound(z, 8);
    EXPECT_TRUE(info.merge(other));
    EXPECT_EQ(info.getUpperBounds().at(z), 8);

    ExtrapolationInfo empty;
    EXPECT_TRUE(empty.merge(info));
    EXPECT_TRUE(empty.equals(info));
    EXPECT_FALSE(empty != info);
}

TEST(ExtrapolationInfo, MergeExceptKeepsTheExcludedBoundsButTakesConstraints)
{
    ExtrapolationInfo target;
    // Both bound maps stay as they were; the result is true because the difference constraint is
    // new. The same call below finds it present and returns false.
    EXPECT_TRUE(target.mergeExcept(sample(), {x, y}));
    EXPECT_EQ(target.getLowerBounds(), (Bounds{{0, 0}}));
    EXPECT_EQ(target.getUpperBounds(), (Bounds{{0, 0}}));
    EXPECT_EQ(constraintsOf(target), "x1-x2<=4 \n");
    EXPECT_FALSE(target.mergeExcept(sample(), {x, y}));
    // With just x left out, the upper bound 5 of y gets through. x still lacks its bounds, so the
    // target differs from the sample.
    EXPECT_TRUE(target.mergeExcept(sample(), {x}));
    EXPECT_EQ(target.getUpperBounds(), (Bounds{{0, 0}, {y, 5}}));
    EXPECT_TRUE(target != sample());
}

ExtrapolationInfo copySample()
{
    ExtrapolationInfo source;
    source.raiseLowerBound(x, 3);
    source.raiseUpperBound(x, 6);
    source.raiseUpperBound(z, 9);
    // The four are x - z <= 2, z - x < 1, x - y <= 3 and z - clock 4 <= 0. They also add bounds
    // beyond those raised above: z gets the lower bound 1, and clock 4 gets 0 in both maps.
    for (const dbm::difference_t& c : {dbm::difference_t{1, 3, 5}, dbm::difference_t{3, 1, 2},
                                       dbm::difference_t{1, 2, 7}, dbm::difference_t{3, 4, 1}}) {
        ExpressionRef e = new SimpleConstraintExpr(c);
        e->accept(source);
    }
    return source;
}

TEST(ExtrapolationInfo, CarriesBoundsBackToTheClocksACopyReads)
{
    const ExtrapolationInfo source = copySample();
    // x := y: what held for x after the edge holds for y before it; a
    // difference of x and y is none of y.
    const ExtrapolationInfo moved = source.before({{x, {{y, {}}}}}, false);
    // With false as second argument, clocks that are not in the map contribute no bounds: z and
    // clock 4 are missing here. A difference between x and z is still rewritten, with z standing
    // for itself.
    EXPECT_EQ(moved.getLowerBounds(), (Bounds{{0, 0}, {y, 3}}));
    EXPECT_EQ(moved.getUpperBounds(), (Bounds{{0, 0}, {y, 6}}));
    EXPECT_EQ(constraintsOf(moved), "x2-x3<=2 x3-x2<1 \n");

    // x := y and z := clock 4 at once: a difference of x and z is one of y
    // and clock 4.
    const ExtrapolationInfo both = source.before({{x, {{y, {}}}}, {z, {{4, {}}}}}, false);
    // x - y becomes y - y and z - clock 4 becomes clock 4 less itself, so both vanish.
    EXPECT_EQ(constraintsOf(both), "x2-x4<=2 x4-x2<1 \n");
    EXPECT_EQ(both.getLowerBounds(), (Bounds{{0, 0}, {y, 3}, {4, 1}}));
    EXPECT_EQ(both.getUpperBounds(), (Bounds{{0, 0}, {y, 6}, {4, 9}}));

    // x set to a value of no clock: nothing of x passes, all else stays.
    const ExtrapolationInfo set = source.before({{x, {}}}, true);
    EXPECT_EQ(set.getLowerBounds(), (Bounds{{0, 0}, {z, 1}, {4, 0}}));
    // With true, the source's differences are taken over as they stand, including those that name
    // x; it is the bounds of x that are dropped.
    EXPECT_EQ(constraintsOf(set), constraintsOf(source));

    // x perhaps y less 1: x keeps its bounds and y takes them moved by 1,
    // every value of the offsets splitting a difference.
    const ExtrapolationInfo maybe = source.before({{x, {{x, {}}, {y, {-1, 0}}}}}, true);
    EXPECT_EQ(maybe.getLowerBounds(), (Bounds{{0, 0}, {x, 3}, {y, 4}, {z, 1}, {4, 0}}));
    EXPECT_EQ(maybe.getUpperBounds(), (Bounds{{0, 0}, {x, 6}, {y, 7}, {z, 9}, {4, 0}}));
    // Replacing x by y + d, with d being -1 or 0, turns x - z <= 2 into y - z <= 2 - d, that is 3
    // and 2, and z - x < 1 into z - y < 1 + d, that is 0 and 1. The source's own four differences
    // stay beside these.
    EXPECT_EQ(constraintsOf(maybe),
              "x1-x2<=3 x1-x3<=2 x2-x3<=2 x2-x3<=3 x3-x1<1 x3-x2<0 x3-x2<1 x3-x4<=0 \n");
}

} // namespace
