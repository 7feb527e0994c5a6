/*
 * Checks vectors of integer measures that are compared component by component, with a bottom value
 * below the other values used. Vectors are built by evaluating constant expressions, then compared
 * through a table of cases or printed as text. A last test follows one vector through bottom,
 * copy, increment and a new evaluation.
 */
#include "verifier/system/progress_vector.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t bottom = ProgressVector::bottom;

// A vector with these components, made through constant expressions.
ProgressVector vectorOf(const std::vector<int32_t>& values)
{
    // Constants read no state, so a null state is enough to evaluate them.
    std::vector<ExpressionRef> expressions;
    for (int32_t v : values)
        expressions.push_back(new Constant(v));
    return ProgressVector(nullptr, expressions);
}

std::string print(const ProgressVector& v)
{
    std::ostringstream os;
    ProgressVector::print(os, v);
    return os.str();
}

// The three answers are independent: {2, 2} against {1, 2} is greater or equal and differs, but is
// not greater, since one component is equal.
struct Comparison
{
    const char* name;
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    bool greaterOrEqual; // of a and b
    bool greater;
    bool differs;
};

// With no components both order tests hold vacuously, so "Empty" is greater than itself yet does
// not differ.
const Comparison comparisons[] = {
    {"Equal", {1, 2}, {1, 2}, true, false, false},
    {"Empty", {}, {}, true, true, false},
    {"AllAbove", {2, 3}, {1, 2}, true, true, true},
    {"OneAboveOneEqual", {2, 2}, {1, 2}, true, false, true},
    {"AllBelow", {1, 2}, {2, 3}, false, false, true},
    {"CrossedOneWay", {1, 0}, {0, 1}, false, false, true},
    {"CrossedTheOtherWay", {0, 1}, {1, 0}, false, false, true},
    {"NegativeValuesAreSigned", {-1}, {1}, false, false, true},
    {"AnythingAboveBottom", {-1073741822, 0}, {bottom, bottom}, true, true, true},
    {"BottomAgainstBottom", {bottom, bottom}, {bottom, bottom}, true, false, false},
    {"BottomIsBelowAnyValue", {bottom, bottom}, {-5, 100}, false, false, true},
    // A measure of this value cannot be told from a false guard.
    {"TheLeastValueIsBottom", {bottom}, {-1073741823}, true, false, false},
};

class Comparisons : public ::testing::TestWithParam<Comparison>
{
};

TEST_P(Comparisons, AnswerComponentwise)
{
    const Comparison& c = GetParam();
    const ProgressVector a = vectorOf(c.a);
    const ProgressVector b = vectorOf(c.b);
    EXPECT_EQ(ProgressVector::allGreaterOrEqual(a, b), c.greaterOrEqual);
    EXPECT_EQ(ProgressVector::allGreater(a, b), c.greater);
    EXPECT_EQ(ProgressVector::differs(a, b), c.differs);
    // Difference must be symmetric; the order tests are not, so crossed vectors have a row for
    // each direction.
    EXPECT_EQ(ProgressVector::differs(b, a), c.differs);
}

INSTANTIATE_TEST_SUITE_P(ProgressVector, Comparisons, ::testing::ValuesIn(comparisons),
                         [](const ::testing::TestParamInfo<Comparison>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProgressVector, PrintBottomIncrementAndCopy)
{
    EXPECT_EQ(print(vectorOf({3, -1, 7})), "(3 -1 7)");
    EXPECT_EQ(print(ProgressVector()), "()");

    const std::vector<ExpressionRef> two{new Constant(5), new Constant(6)};
    // Only the number of expressions counts here: the values 5 and 6 are ignored until evaluate.
    ProgressVector v = ProgressVector::bottomLike(two);
    EXPECT_EQ(print(v), "(-1073741823 -1073741823)");
    ProgressVector w = v.copy();
    // Adds one to each component of v, bottom included. The copy w must stay at bottom, so the two
    // cannot share storage.
    v.increment();
    EXPECT_EQ(print(v), "(-1073741822 -1073741822)");
    EXPECT_EQ(print(w), "(-1073741823 -1073741823)");

    // Evaluating anew reuses the vector for another value of the same length.
    w.evaluate(nullptr, two);
    EXPECT_EQ(print(w), "(5 6)");
}

} // namespace
