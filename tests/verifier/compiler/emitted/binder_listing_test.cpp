// The code of binders, built-in functions and clock comparisons as emitted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emitted_fixture.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace compiler_testing;
using vm_testing::doublePush;

using EmittedBinders = EmittedCode;

struct EmptyRangeCase
{
    const char* text;
    Code code;
};

TEST_F(EmittedBinders, AnEmptyRangeLeavesTheNeutralValueAlone)
{
    // 1..0 holds no value, so the body is never expanded and no code for p[k] appears. What
    // remains is the value that changes nothing: 1 for a conjunction, 0 for a disjunction or a
    // sum.
    const std::vector<EmptyRangeCase> cases = {
        {"forall (k : int[1,0]) p[k] > 0", {push(1)}},
        {"exists (k : int[1,0]) p[k] > 0", {push(0)}},
        {"sum (k : int[1,0]) p[k]", {push(0)}},
    };
    for (const EmptyRangeCase& c : cases)
        EXPECT_EQ(m.emitted(c.text), c.code) << c.text;
}

TEST_F(EmittedBinders, ASumOfClocksAddsEachLoadedClockOnTheDoubleStack)
{
    m.system->setSymbolic(true);
    const Code code = m.emitted("sum (k : int[0,1]) xs[k]");
    // The address code of each element is taken from the compiler itself, so this listing checks
    // the unrolling over k = 0 and 1 and not how a subscript is compiled.
    const Code first = m.emitted("xs[0]");
    const Code second = m.emitted("xs[1]");
    const Code add = {op(Opcode::loadN, 1), op(Opcode::opDoubleLoad), op(Opcode::opDoublePlus)};
    EXPECT_EQ(code, Code{doublePush(0.0)} + first + add + second + add);
    // Adding loaded clocks inside a sum leaves the flag set, unlike the built-in functions in the
    // next test.
    EXPECT_TRUE(m.system->isSymbolic());
}

TEST_F(EmittedBinders, BuiltInsComputeOnTheDoubleStackAndLeaveTheSymbolicSystem)
{
    m.system->setSymbolic(true);
    EXPECT_EQ(m.emitted("cos(1)"),
              (Code{push(1), op(Opcode::opInt2Double), op(Opcode::opDoubleCos)}));
    EXPECT_TRUE(m.system->usesMaths());
    EXPECT_FALSE(m.system->isSymbolic());

    // A second model, because the first already has both flags changed by cos and could not show
    // what sqrt does.
    CompiledModel other;
    other.system->setSymbolic(true);
    // A clock's value is a double already, so no integer conversion comes before the function.
    const Code loaded = {op(Opcode::opDoubleLoad), op(Opcode::opDoubleSqrt)};
    EXPECT_EQ(other.emitted("sqrt(x)"), value(other.at("x")) + loaded);
    EXPECT_TRUE(other.system->usesMaths());
    EXPECT_FALSE(other.system->isSymbolic());
}

struct ClockCase
{
    const char* text;
    Code code;
};

TEST_F(EmittedBinders, ClockComparisonsBecomeBoundsOfADifference)
{
    const int32_t x = m.at("x");
    const int32_t y = m.at("y");
    const Code bound52 = {push(5), push(2), op(Opcode::uminus), op(Opcode::plus)};
    // Each comparison leaves a first clock, a second clock and a bound, with 0 for a missing
    // clock. The operand of cexpr is 0 for <= and 1 for <. So x > 3 becomes 0 - x < -3, and x + 2
    // < y becomes x - y < -2. Equality is two bounds, x <= 3 and 0 - x <= -3, joined by and.
    const std::vector<ClockCase> cases = {
        // The integer side stays whole as the bound.
        {"x - y <= 5 - 2", value(x) + value(y) + bound52 + Code{op(Opcode::cexpr, 0)}},
        {"x < 3", value(x) + Code{push(0), push(3), op(Opcode::cexpr, 1)}},
        // x >= c is 0 - x <= -c.
        {"x >= 3", Code{push(0)} + value(x) + Code{push(3), op(Opcode::uminus),
                                                      op(Opcode::cexpr, 0)}},
        {"x > 3", Code{push(0)} + value(x) + Code{push(3), op(Opcode::uminus),
                                                     op(Opcode::cexpr, 1)}},
        // An integer on the left moves to the bound negated.
        {"x + 2 < y", value(x) + value(y) + Code{push(2), op(Opcode::uminus),
                                                   op(Opcode::cexpr, 1)}},
        {"x == 3", value(x) + Code{push(0), push(3), op(Opcode::cexpr, 0), push(0)} + value(x) +
                       Code{push(3), op(Opcode::uminus), op(Opcode::cexpr, 0),
                            op(Opcode::and_)}},
    };
    for (const ClockCase& c : cases)
        EXPECT_EQ(m.emitted(c.text), c.code) << c.text;
}

} // namespace

namespace {

using namespace compiler_testing;

struct SyncCase
{
    int32_t direction;
    Code tail;
};

TEST(EmittedSynchronisations, LeaveTheChannelsValueNegatedForAReceive)
{
    CompiledModel m;
    const ZEPH::expr_t channel = m.parse("cs[1]");
    const Code loaded = m.emitted(channel) + Code{{Opcode::loadN, 1}};
    // The fixture numbers channels from 1, so a negated number never equals a plain one. cs[1] is
    // the fifth channel: a send leaves 5 and a receive leaves -5.
    const std::vector<SyncCase> cases = {
        {ZEPH::SYNC_SEND, {}},
        {ZEPH::SYNC_CSP, {}},
        {ZEPH::SYNC_RECEIVE, {{Opcode::uminus}}},
    };
    for (const SyncCase& c : cases) {
        // Starts as a real node, so the null checked below must have come from the compiler.
        Symbol* returned = m.root;
        EXPECT_EQ(m.emitted(ZEPH::expr_t::createSync(channel, c.direction), &returned),
                  loaded + c.tail)
            << c.direction;
        EXPECT_EQ(returned, nullptr);
    }
}

} // namespace
