// The code the expression compiler emits, read back instruction by
// instruction. This program runs with the optimiser switched off, so what
// is read is what was emitted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emitted_fixture.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace compiler_testing;
using vm_testing::doublePush;
using vm_testing::noText;
using ZEPH::expr_t;

using Emitted = EmittedCode;

struct OperatorCase
{
    const char* text;
    Code tail;
};

TEST_F(Emitted, BinaryOperatorsLoadBothOperandsThenApplyTheirInstructions)
{
    // Only the tail differs between rows; both operands are loaded in source order first. Several
    // operators are built from others: a - b is a + (-b), a >= b is not (a < b), a > b is not (a
    // <= b), and a != b is not (a == b).
    const std::vector<OperatorCase> cases = {
        {"a + b", {op(Opcode::plus)}},
        {"a - b", {op(Opcode::uminus), op(Opcode::plus)}},
        {"a * b", {op(Opcode::mult)}},
        {"a / b", {op(Opcode::div)}},
        {"a % b", {op(Opcode::mod)}},
        {"a & b", {op(Opcode::band)}},
        {"a | b", {op(Opcode::bor)}},
        {"a ^ b", {op(Opcode::bxor)}},
        {"a << b", {op(Opcode::blsh)}},
        {"a >> b", {op(Opcode::brsh)}},
        {"a <? b", {op(Opcode::min)}},
        {"a >? b", {op(Opcode::max)}},
        {"a < b", {op(Opcode::lt)}},
        {"a <= b", {op(Opcode::le)}},
        {"a >= b", {op(Opcode::lt), op(Opcode::not_)}},
        {"a > b", {op(Opcode::le), op(Opcode::not_)}},
        {"a == b", {op(Opcode::eq)}},
        {"a != b", {op(Opcode::eq), op(Opcode::not_)}},
    };
    for (const OperatorCase& c : cases) {
        // Set to a real node so that null afterwards proves the result is a plain value with no
        // storage behind it.
        Symbol* returned = &*m.root;
        EXPECT_EQ(m.emitted(c.text, &returned), value(m.at("a")) + value(m.at("b")) + c.tail)
            << c.text;
        EXPECT_EQ(returned, nullptr) << c.text;
    }
}

TEST_F(Emitted, UnaryOperatorsFollowTheirOperand)
{
    EXPECT_EQ(m.emitted("-a"), value(m.at("a")) + Code{op(Opcode::uminus)});
    EXPECT_EQ(m.emitted("!flag"), value(m.at("flag")) + Code{op(Opcode::not_)});
}

TEST_F(Emitted, InstructionsCarryTheirExpressionsPositionAndLoadsTheOperands)
{
    const expr_t e = m.parse("a - b");
    // The start of the block is needed because positions are indexed by code word from the start
    // of the whole program.
    const int32_t entry = m.program->beginBlock();
    m.compiler->compileExpression(e);
    const auto& positions = m.program->getPositions();
    auto range = [](const expr_t& x) {
        return TextRange{x.getPosition().start, x.getPosition().end};
    };
    // push a, loadN 1 (two words each), push b, loadN 1, uminus, plus.
    EXPECT_EQ(positions[std::size_t(entry)], range(e.getChild(0)));
    // The load of a starts at word 2, that of b at word 6, and the two one-word operators sit at 8
    // and 9. A run-time error takes its place from such an entry, so a failed load points at the
    // operand and a failed operation at the whole expression.
    EXPECT_EQ(positions[std::size_t(entry + 2)], range(e.getChild(0)));
    EXPECT_EQ(positions[std::size_t(entry + 6)], range(e.getChild(1)));
    EXPECT_EQ(positions[std::size_t(entry + 8)], range(e));
    EXPECT_EQ(positions[std::size_t(entry + 9)], range(e));
    // Without this, a parser that gave every node the same place would let all the checks above
    // pass.
    EXPECT_NE(range(e), range(e.getChild(0)));
}

TEST_F(Emitted, AWriteOutOfRangeFailsAtTheAssignmentWhenRun)
{
    const expr_t assignment = m.parse("a = 101");
    const int32_t entry = m.program->beginBlock();
    m.compiler->compileValue(assignment);
    // The code runs until a halt, and compileValue adds none, so it is emitted by hand; it belongs
    // to no source text.
    m.program->emit(noText, Opcode::halt);
    vm_testing::VmState state = m.state();
    try {
        m.program->execute(&state, entry);
        FAIL() << "stored";
    } catch (const CannotEvaluateExpression& error) {
        EXPECT_STREQ(error.what(), "Assignment is out of range");
        // The place is that of the whole assignment, not of the 101 that is too large for
        // -100..100.
        EXPECT_EQ(error.getPosition(), (TextRange{assignment.getPosition().start,
                                                  assignment.getPosition().end}));
    }
}

TEST_F(Emitted, AnIntegerWithADoubleIsConvertedAndTheSystemStopsBeingSymbolic)
{
    // Checked first, since the later check that the flag is off means nothing unless it was on.
    ASSERT_TRUE(m.system->isSymbolic());
    // The conversion comes right after the integer's own load. In i + 0.5 it precedes the push of
    // 0.5, and in 0.5 * i it comes last but for the operator, so it always works on the integer
    // just loaded.
    EXPECT_EQ(m.emitted("i + 0.5"), (value(m.at("i")) + Code{op(Opcode::opInt2Double),
                                                             doublePush(0.5),
                                                             op(Opcode::opDoublePlus)}));
    EXPECT_FALSE(m.system->isSymbolic());
    EXPECT_EQ(m.emitted("0.5 * i"), (Code{doublePush(0.5)} + value(m.at("i")) +
                                         Code{op(Opcode::opInt2Double), op(Opcode::opDoubleMul)}));
    EXPECT_EQ(m.emitted("i / 0.25"), (value(m.at("i")) + Code{op(Opcode::opInt2Double),
                                                              doublePush(0.25),
                                                              op(Opcode::opDoubleDiv)}));
}

TEST_F(Emitted, ClockArithmeticReadsTheClocksValue)
{
    // After its cell is loaded, a clock needs opDoubleLoad to become a number. The integer 1 is
    // then converted, because the addition is done on doubles.
    EXPECT_EQ(m.emitted("x + 1"), (value(m.at("x")) + Code{op(Opcode::opDoubleLoad), push(1),
                                                          op(Opcode::opInt2Double),
                                                          op(Opcode::opDoublePlus)}));
    EXPECT_FALSE(m.system->isSymbolic());
    EXPECT_EQ(m.emitted("-x"),
              (value(m.at("x")) + Code{op(Opcode::opDoubleLoad), op(Opcode::opDoubleNeg)}));
}

TEST_F(Emitted, IntegerArithmeticKeepsTheSystemSymbolic)
{
    // Neither integer operators nor setting a clock to an integer involves a double, so the flag
    // keeps the value true it has in a new system.
    m.emitted("a * b - -a");
    m.emitted("x = 0");
    EXPECT_TRUE(m.system->isSymbolic());
}

TEST_F(Emitted, AFloatingLiteralOnlyCompilesAsAnOperandOfArithmetic)
{
    const expr_t a = m.parse("a");
    const expr_t half = expr_t::createDouble(0.5);
    const ZEPH::type_t integer = ZEPH::type_t::createPrimitive(ZEPH::INT);
    // These trees are built by hand and typed as integers. A bare literal, MOD, MAX and BIT_AND
    // have no form for doubles, unlike the +, * and / of the tests above.
    const std::vector<expr_t> refused = {
        half,
        expr_t::createBinary(ZEPH::MOD, a, half, {}, integer),
        expr_t::createBinary(ZEPH::MAX, half, a, {}, integer),
        expr_t::createBinary(ZEPH::BIT_AND, a, half, {}, integer),
    };
    for (const expr_t& e : refused) {
        try {
            m.compiler->compileExpression(e);
            ADD_FAILURE() << e.toString();
        } catch (const Bug& bug) {
            // The refusal is a Bug and not a CompileError, so it counts as an internal error and
            // not as a mistake in the model.
            EXPECT_STREQ(bug.what(), "$Cannot_build_expression") << e.toString();
        }
    }
}

TEST_F(Emitted, ClocksAreCopiedResetOrSetToADouble)
{
    const int32_t x = m.at("x");
    // The target is left as an address and the value goes on top of it. Setting a clock to an
    // integer is an ordinary store and does not count as a clock copy.
    EXPECT_EQ(m.emitted("x = 0"), (Code{push(x), push(0), op(Opcode::store)}));
    EXPECT_FALSE(m.system->hasClockCopies());
    // The source clock is loaded while the target stays an address. A copy sets hasClockCopies but
    // leaves the system symbolic; only the double store further down ends that.
    EXPECT_EQ(m.emitted("x = y"), Code{push(x)} + value(m.at("y")) + Code{op(Opcode::clockCopy)});
    EXPECT_TRUE(m.system->hasClockCopies());
    EXPECT_TRUE(m.system->isSymbolic());
    EXPECT_EQ(m.emitted("x = 1.5"),
              (Code{push(x), doublePush(1.5), op(Opcode::opDoubleStore)}));
    EXPECT_FALSE(m.system->isSymbolic());
}

// A clock plus or minus an integer, either side of +, is a copy with an
// offset that a zone can take; anything else over clocks stays floating.
TEST_F(Emitted, AClockPlusAnIntegerIsACopyWithAnOffset)
{
    const int32_t x = m.at("x");
    const Code y = value(m.at("y"));
    const Code n = value(m.at("n"));
    EXPECT_EQ(m.emitted("x = y + 2"),
              (Code{push(x)} + y + Code{push(2), op(Opcode::clockCopyOffset)}));
    // The clock is emitted first although the text has the integer first, so both spellings give
    // the same code.
    EXPECT_EQ(m.emitted("x = 2 + y"),
              (Code{push(x)} + y + Code{push(2), op(Opcode::clockCopyOffset)}));
    // There is one instruction for both signs: the offset n is read when the code runs and negated
    // before the copy.
    EXPECT_EQ(m.emitted("x = y - n"),
              (Code{push(x)} + y + n + Code{op(Opcode::uminus), op(Opcode::clockCopyOffset)}));
    EXPECT_TRUE(m.system->hasClockCopies());
    EXPECT_TRUE(m.system->isSymbolic());
    // With two clocks in the sum there is no integer to serve as an offset, so it is computed as a
    // double.
    m.emitted("x = y + y");
    EXPECT_FALSE(m.system->isSymbolic());
}

TEST_F(Emitted, ABoolTargetGetsTheValueReducedToZeroOrOne)
{
    const int32_t flag = m.at("flag");
    // Negating twice maps 5 to 0 and then to 1, while 0 goes to 1 and back to 0. Without the pair,
    // 5 would reach a cell whose range is 0..1.
    EXPECT_EQ(m.emitted("flag = 5"), (Code{push(flag), push(5), op(Opcode::not_),
                                           op(Opcode::not_), op(Opcode::store)}));
    // The address is copied before the load, which uses up one copy; the other stays underneath
    // for the store. The reduction comes after the operator, just before the store.
    EXPECT_EQ(m.emitted("flag &= c"),
              (Code{push(flag), op(Opcode::copy), op(Opcode::load)} + value(m.at("c")) +
               Code{op(Opcode::band), op(Opcode::not_), op(Opcode::not_), op(Opcode::store)}));
}

TEST_F(Emitted, AChainedAssignmentLeavesTheFirstTargetsAddress)
{
    Symbol* returned = nullptr;
    // A store leaves the address of its target on the stack. The inner one leaves b's, loadN 1
    // turns that into the value b now holds, and the outer store puts it into a, so a gets what b
    // really took and not the raw right-hand side.
    EXPECT_EQ(m.emitted("a = b = 3", &returned),
              (Code{push(m.at("a")), push(m.at("b")), push(3), op(Opcode::store),
                    op(Opcode::loadN, 1), op(Opcode::store)}));
    EXPECT_EQ(returned, m.node("a"));
}

TEST_F(Emitted, CompoundAssignmentsReadModifyAndStore)
{
    const int32_t a = m.at("a");
    const Code b = value(m.at("b"));
    const std::vector<std::pair<const char*, Opcode>> rules = {
        {"a /= b", Opcode::div},   {"a %= b", Opcode::mod},  {"a *= b", Opcode::mult},
        {"a &= b", Opcode::band},  {"a |= b", Opcode::bor},  {"a ^= b", Opcode::bxor},
        {"a <<= b", Opcode::blsh}, {"a >>= b", Opcode::brsh},
    };
    for (const auto& [text, opcode] : rules) {
        Symbol* returned = nullptr;
        // The address is pushed once and copied, one copy for reading and one for storing, so a
        // target with side effects would run only once.
        EXPECT_EQ(m.emitted(text, &returned),
                  (Code{push(a), op(Opcode::copy), op(Opcode::load)} + b +
                      Code{op(opcode), op(Opcode::store)}))
            << text;
        EXPECT_EQ(returned, m.node("a")) << text;
    }
    // Addition has its own instruction that needs only the address and the amount, so no read of a
    // is emitted. Subtraction negates the amount and uses the same one.
    EXPECT_EQ(m.emitted("a += b"), Code{push(a)} + b + Code{op(Opcode::increment)});
    EXPECT_EQ(m.emitted("a -= b"),
              (Code{push(a)} + b + Code{op(Opcode::uminus), op(Opcode::increment)}));
}

TEST_F(Emitted, PrefixStepsReturnTheCellsAndPostfixStepsTheOldValue)
{
    const int32_t a = m.at("a");
    Symbol* returned = nullptr;
    // Steps go through plus and store, with -1 added for a decrement. What is left is the address,
    // so the node of a comes back and the result can still be used as storage.
    EXPECT_EQ(m.emitted("++a", &returned),
              (Code{push(a), op(Opcode::copy), op(Opcode::load), push(1), op(Opcode::plus),
                    op(Opcode::store)}));
    EXPECT_EQ(returned, m.node("a"));
    EXPECT_EQ(m.emitted("--a", &returned),
              (Code{push(a), op(Opcode::copy), op(Opcode::load), push(-1), op(Opcode::plus),
                    op(Opcode::store)}));
    // With a at 3, the first load and the swap leave 3 under the address. The rest stores 4 and
    // leaves the address on top, and the pop drops it, so the old 3 remains. That is a plain
    // value, hence the null node.
    EXPECT_EQ(m.emitted("a++", &returned),
              (Code{push(a), op(Opcode::copy), op(Opcode::load), op(Opcode::swap),
                    op(Opcode::copy), op(Opcode::load), push(1), op(Opcode::plus),
                    op(Opcode::store), op(Opcode::pop)}));
    EXPECT_EQ(returned, nullptr);
    // Item 6 is the amount of the step, after push, copy, load, swap, copy and load.
    EXPECT_EQ(m.emitted("a--").at(6), push(-1));
}

TEST_F(Emitted, LogicalOperatorsJumpOverTheSecondOperand)
{
    // Gives the word where the next code begins, which the expected jump target needs. Nothing is
    // emitted before the block that emitted opens itself, so both have the same start.
    const int32_t entry = m.program->beginBlock();
    const Code conjunction = m.emitted("flag && c");
    // The jump leaves the copied 0 of the first operand as the result.
    EXPECT_EQ(conjunction, (value(m.at("flag")) + Code{op(Opcode::copy), op(Opcode::jmpz, entry + 12)} +
                               value(m.at("c")) + Code{op(Opcode::and_)}));
    const int32_t second = m.program->beginBlock();
    // Computed as not (not flag and not c). The jump goes to word 14, the final not_, and not past
    // it: with flag at 1 the copied 0 still has to be turned into 1.
    EXPECT_EQ(m.emitted("flag || c"),
              (value(m.at("flag")) +
                  Code{op(Opcode::not_), op(Opcode::copy), op(Opcode::jmpz, second + 14)} +
                  value(m.at("c")) +
                  Code{op(Opcode::not_), op(Opcode::and_), op(Opcode::not_)}));
}

TEST_F(Emitted, ASubscriptShiftsTheIndexByTheLowerBound)
{
    Symbol* returned = nullptr;
    // The index type is 3..5, so -3 is added to make the index start at 0: 4 becomes 1. The array
    // instruction gets the number of elements, 3, and the cells in each, 1, and checks the shifted
    // index when it runs.
    EXPECT_EQ(m.emitted("arr[4]", &returned),
              (Code{push(m.at("arr")), push(4), push(-3), op(Opcode::plus),
                    op(Opcode::array, 3, 1)}));
    // An array's node has one child that describes each of its elements, so the same node comes
    // back whatever the index.
    EXPECT_EQ(returned, m.node("arr")->firstChild.get());
    // Out of range at compile time still compiles; the run refuses it.
    EXPECT_EQ(m.emitted("arr[6]").at(1), push(6));
}

TEST_F(Emitted, AReferenceParameterLoadsTheAddressItHolds)
{
    Symbol* function = m.node("f");
    Symbol* p = function->firstChild->next.get();
    ASSERT_EQ(p->name, "p");
    ASSERT_TRUE(p->isReference);
    // The parameter's cell holds the address of its argument, here a.
    p->setOffset(m.system->getVariableCount());
    // The offset of p has to be taken before this call, since the old count is the index the new
    // constant gets.
    m.system->addConstant(m.at("a"));
    p->size = 1;
    p->firstChild->size = 1;
    // p belongs to the function, while the compiler starts in the global scope, so the scope is
    // moved before p is compiled.
    m.compiler->setCurrentScope(function);

    // Made by hand because in parsed text p is the global array of that name, not this parameter.
    const expr_t name = expr_t::createIdentifier(p->symbol, 5, 6);
    name.setType(p->type);
    Symbol* returned = nullptr;
    // One load turns the parameter's own cell into the address it holds, so the code ends with an
    // address. The node returned is therefore the child, which describes the target, and not p
    // itself.
    EXPECT_EQ(m.emitted(name, &returned), (Code{push(p->getOffset()), op(Opcode::load)}));
    EXPECT_EQ(returned, p->firstChild.get());

    const expr_t assignment = expr_t::createBinary(ZEPH::ASSIGN, name, m.parse("7"), 5, 10,
                                                   p->firstChild->type);
    const int32_t entry = m.program->beginBlock();
    m.compiler->compileValue(assignment);
    m.program->emit(noText, Opcode::halt);
    vm_testing::VmState state = m.state();
    EXPECT_EQ(m.program->getIntegerStack()[m.program->execute(&state, entry)], 7);
    // The write passes through the reference into a; the constant that holds the address is not
    // touched.
    EXPECT_EQ(state.values[std::size_t(m.cell("a"))], 7);
}

TEST_F(Emitted, AFieldIsItsRelativeOffsetFromTheRecord)
{
    Symbol* returned = nullptr;
    // f takes the record's first cell, so g is at offset 1. The result is an address, and the
    // field's node comes back for whoever loads or stores it.
    EXPECT_EQ(m.emitted("r.g", &returned),
              (Code{push(m.at("r")), push(1), op(Opcode::plus)}));
    EXPECT_EQ(returned->name, "g");
}

TEST_F(Emitted, WholeArraysCompareCellByCell)
{
    const Code addresses = {push(m.at("p")), push(m.at("q"))};
    // Only the two addresses are pushed; the instruction reads the four cells of each itself.
    EXPECT_EQ(m.emitted("p == q"), addresses + Code{op(Opcode::compareN, 4)});
    EXPECT_EQ(m.emitted("p != q"), (addresses + Code{op(Opcode::compareN, 4), op(Opcode::not_)}));
}

TEST_F(Emitted, WholeRecordsAreAssignedAndClockArraysCopied)
{
    Symbol* returned = nullptr;
    // The count 2 is the record's cells, f and g. As with a single store, the address and node of
    // the target remain.
    EXPECT_EQ(m.emitted("r = s", &returned),
              (Code{push(m.at("r")), push(m.at("s")), op(Opcode::assignN, 2)}));
    EXPECT_EQ(returned, m.node("r"));
    EXPECT_FALSE(m.system->hasClockCopies());
    EXPECT_EQ(m.emitted("xs = ys"),
              (Code{push(m.at("xs")), push(m.at("ys")), op(Opcode::clockCopyN, 2)}));
    // Copying a clock array moves extrapolation bounds as one copy does.
    EXPECT_TRUE(m.system->hasClockCopies());
}

TEST_F(Emitted, ListsLeaveTheirValuesInLayoutOrder)
{
    // The cast is unchecked and holds because R is a declared variable, whose data is a varrec_t.
    const expr_t initialiser = static_cast<ZEPH::varrec_t*>(m.global("R").getData())->expr;
    ASSERT_EQ(initialiser.getKind(), ZEPH::LIST);
    // The nested list {1, {2, 3}} is flattened in place, with no code for the inner braces, so the
    // values match the record's cells one for one.
    EXPECT_EQ(m.emitted(initialiser), (Code{push(1), push(2), push(3)}));
}

TEST_F(Emitted, AnArrayListOfTheWrongLengthIsRefusedAtTheList)
{
    auto initialiserOf = [&](const char* name) {
        return static_cast<ZEPH::varrec_t*>(m.global(name).getData())->expr;
    };
    // w has three elements but two values. nest has the right number of rows, but its second row
    // gives one value where two are needed, so the error must point at that inner list.
    const expr_t flat = initialiserOf("w");
    const expr_t nested = initialiserOf("nest");
    ASSERT_EQ(flat.getSize(), 2u);
    ASSERT_EQ(nested.getSize(), 2u);
    // An inner list is counted against the element's own index range.
    for (const auto& [list, refused] :
         std::vector<std::pair<expr_t, expr_t>>{{flat, flat}, {nested, nested.getChild(1)}}) {
        try {
            m.compiler->compileExpression(list);
            ADD_FAILURE() << list.toString();
        } catch (const CompileError& error) {
            EXPECT_STREQ(error.what(), "$Wrong_number_of_elements_in_array_initialiser");
            EXPECT_EQ(error.getPosition(),
                      (TextRange{refused.getPosition().start, refused.getPosition().end}));
            // If the refused list had no place of its own, the comparison above could match on two
            // empty positions.
            EXPECT_NE(refused.getPosition(), ZEPH::position_t());
        }
    }
}

TEST_F(Emitted, AnInlineIfPatchesItsReservedWords)
{
    const Code condition = value(m.at("c"));
    const int32_t a = m.at("a");
    const int32_t b = m.at("b");
    Symbol* returned = nullptr;

    // c ? a : 5: the storage branch is loaded in the reserved words.
    int32_t entry = m.program->beginBlock();
    // The first branch is compiled before it is known whether the second is storage too, so three
    // words are kept after it. Here they hold load and jmp, because 5 is a value and a has to
    // become one. The condition takes words 0 to 3, the branch at 11 pushes 5, and 13 is the end.
    EXPECT_EQ(m.emitted("c ? a : 5", &returned),
              (condition + Code{op(Opcode::jmpz, entry + 11), push(a), op(Opcode::load),
                               op(Opcode::jmp, entry + 13), push(5)}));
    EXPECT_EQ(returned, nullptr);

    // c ? 5 : a: the jump and a nop; the second branch loads itself.
    entry = m.program->beginBlock();
    // The first branch is a value already, so jmp takes two of the three words and a nop fills the
    // last. That keeps the second branch at word 11; its own load makes the code end at 14.
    EXPECT_EQ(m.emitted("c ? 5 : a", &returned),
              (condition + Code{op(Opcode::jmpz, entry + 11), push(5), op(Opcode::jmp, entry + 14),
                               op(Opcode::nop), push(a), op(Opcode::load)}));
    EXPECT_EQ(returned, nullptr);

    // c ? a : b: both storage, the first branch's node comes back.
    entry = m.program->beginBlock();
    // Nothing is loaded, so either path leaves an address and the choice can be an assignment
    // target. One node has to describe both branches, so they must have the same layout.
    EXPECT_EQ(m.emitted("c ? a : b", &returned),
              (condition + Code{op(Opcode::jmpz, entry + 11), push(a), op(Opcode::jmp, entry + 13),
                               op(Opcode::nop), push(b)}));
    EXPECT_EQ(returned, m.node("a"));
}

TEST_F(Emitted, ACommaDropsItsFirstResult)
{
    // The single-expression grammar has no comma; updates build it.
    const expr_t second = m.parse("b");
    const expr_t comma =
        expr_t::createBinary(ZEPH::COMMA, m.parse("a = 1"), second, {}, second.getType());
    Symbol* returned = nullptr;
    // An assignment leaves the address of its target on the stack; without the pop it would stay
    // there under the result. The second operand stays storage, so the node of b comes back.
    EXPECT_EQ(m.emitted(comma, &returned),
              (Code{push(m.at("a")), push(1), op(Opcode::store), op(Opcode::pop),
                    push(m.at("b"))}));
    EXPECT_EQ(returned, m.node("b"));
}

TEST_F(Emitted, ClockBoundsPushZeroForAMissingOperand)
{
    const int32_t entry = m.program->beginBlock();
    // The flag false leaves the bound as written, and the final 1 goes straight into cexpr, where
    // it marks a strict bound.
    m.compiler->compileClockBound(m.parse("x"), m.parse("y"), false, m.parse("5"), 1);
    EXPECT_EQ(vm_testing::decode(*m.program, entry),
              (value(m.at("x")) + value(m.at("y")) + Code{push(5), op(Opcode::cexpr, 1)}));

    const int32_t second = m.program->beginBlock();
    const expr_t bound = m.parse("N - 1");
    // The empty expression stands for the missing second clock. With the flag true the whole bound
    // is negated after it is computed: N - 1 is 2, so -2 is compared.
    m.compiler->compileClockBound(m.parse("x"), expr_t(), true, bound, 0);
    EXPECT_EQ(vm_testing::decode(*m.program, second),
              (value(m.at("x")) + Code{push(0)} + value(m.at("N")) +
                  Code{push(1), op(Opcode::uminus), op(Opcode::plus), op(Opcode::uminus),
                       op(Opcode::cexpr, 0)}));
    // The pushed zero, the negation and the cexpr belong to no text.
    const auto& positions = m.program->getPositions();
    // Loading x takes words 0 to 3, so the pushed zero starts at word 4.
    EXPECT_EQ(positions[std::size_t(second + 4)], noText);
    const int32_t end = m.program->getCodeSize();
    // Counted from the end: cexpr takes the last two words with its operand, and the negation the
    // one before.
    EXPECT_EQ(positions[std::size_t(end - 3)], noText);
    EXPECT_EQ(positions[std::size_t(end - 2)], noText);
}

TEST_F(Emitted, AValueIsNoReference)
{
    try {
        // a + 1 leaves a number on the stack and no node for storage; used as an address, that
        // number would pick an unrelated cell. The refusal comes at compile time, as a Bug.
        m.compiler->compileReference(m.parse("a + 1"));
        FAIL() << "a reference";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Expression does not evaluate to a reference");
    }
}

} // namespace
