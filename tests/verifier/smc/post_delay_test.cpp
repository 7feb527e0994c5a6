// The compression of recorded trajectories.
#include "verifier/smc/post_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../case_name.h"
#include "verifier/system/exceptions.h"

namespace {

// The stored points and the last sample before a call, the new sample (t, y), and what the call
// must return and leave behind.
struct PointCase
{
    const char* name;
    StatisticalResult::Run before;
    TrajectorySample sample;
    double t;
    double y;
    double epsilon;
    bool changed;
    StatisticalResult::Run after;
};

class TrajectoryPoint : public ::testing::TestWithParam<PointCase>
{
};

TEST_P(TrajectoryPoint, KeepsTheShapeWithFewPoints)
{
    const PointCase& c = GetParam();
    // Copied because the call edits the list in place.
    StatisticalResult::Run points = c.before;
    EXPECT_EQ(addTrajectoryPoint(points, c.sample, c.t, c.y, c.epsilon), c.changed);
    EXPECT_EQ(points, c.after);
}

// The flag says that the last sample is already among the points, so nothing has to be put back
// and its coordinates play no part in these rows.
const TrajectorySample recorded{true, 0, 0};

// Moving the end needs a sample in line and going forward: (2, 2) after (0, 0), (1, 1) replaces
// the end, but (-1, -1) lies on the same line behind it and is appended. A sample already covered
// by the last segment returns false. The two reversal rows differ in epsilon alone: 0.5 drops the
// point (1, 0), 0.35 keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrajectoryPoint,
    ::testing::Values(
        PointCase{"first", {}, recorded, 0, 3, 0.1, true, {{0, 3}}},
        PointCase{"duplicateWithinTolerance", {{0, 0}, {1, 1}}, recorded, 1 + 1e-10, 1, 0.1,
                  false, {{0, 0}, {1, 1}}},
        PointCase{"collinearMovesTheEnd", {{0, 0}, {1, 1}}, recorded, 2, 2, 0.1, true,
                  {{0, 0}, {2, 2}}},
        PointCase{"onTheLastSegment", {{0, 0}, {2, 2}}, recorded, 1, 1, 0.1, false,
                  {{0, 0}, {2, 2}}},
        PointCase{"turnAppends", {{0, 0}, {1, 1}}, recorded, 2, 0, 0.1, true,
                  {{0, 0}, {1, 1}, {2, 0}}},
        PointCase{"collinearBackwardsOnTwoPointsAppends", {{0, 0}, {1, 1}}, recorded, -1, -1, 0.1,
                  true, {{0, 0}, {1, 1}, {-1, -1}}},
        PointCase{"reversalWithinEpsilonReplaces", {{0.9, 0}, {1, 0}, {1.2, 3}}, recorded, 1.3, -1,
                  0.5, true, {{0.9, 0}, {1.2, 3}, {1.3, -1}}},
        PointCase{"reversalBeyondEpsilonAppends", {{0.9, 0}, {1, 0}, {1.2, 3}}, recorded, 1.3, -1,
                  0.35, true, {{0.9, 0}, {1, 0}, {1.2, 3}, {1.3, -1}}},
        // The absorbed sample comes back just before the next one appended.
        PointCase{"absorbedSampleIsAppendedAgain", {{0, 0}, {1, 1}}, {false, 1.5, 1.5}, 2, 0,
                  0.1, true, {{0, 0}, {1, 1}, {1.5, 1.5}, {2, 0}}}),
    korven_test::namedBy(&PointCase::name));

TEST(TrajectoryPoint, RefusesAValueThatIsNotFinite)
{
    for (const double y : {std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        StatisticalResult::Run points;
        try {
            addTrajectoryPoint(points, recorded, 0, y, 0.1);
            ADD_FAILURE() << y;
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_STREQ(e.what(), "Overflow on observed variable");
            // The call is given no expression to point at, so the range runs from 0 to the largest
            // 32-bit integer.
            EXPECT_EQ(e.getPosition(), TextRange(0, 2147483647));
        }
        // The refusal has to come before the list is touched.
        EXPECT_TRUE(points.empty());
    }
}

} // namespace
