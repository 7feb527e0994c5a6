// The code of function bodies, statements and calls as emitted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../function_fixture.h"
#include "emitted_fixture.h"

namespace {

using namespace compiler_testing;
using vm_testing::Code;

// Pins down, instruction by instruction, what small functions and calls of them compile to. The
// fixture compiles the model below, body() cuts one function's instructions out of the program,
// and local() and m.at() supply the addresses that the expected listings push. Jump targets are
// worked out by after(), which measures expected code from the function's entry. The call tests
// compile a call expression through m.emitted() instead.
const char* const listingModel =
    "int[-100,100] g;\n"
    "bool flag;\n"
    "typedef struct { int x; bool y; int z; } Pair;\n"
    "int inc(int v) { return v + 1; }\n"
    "int peek(const int &r) { return r; }\n"
    "int bit(bool c) { return c; }\n"
    "void touch() { g = 7; }\n"
    "void onlyIf(int v) { if (v) g = 1; }\n"
    "void either(int v) { if (v) g = 1; else g = 2; }\n"
    "Pair make() { Pair t; return t; }\n"
    "void check(bool c) { assert(c); }\n"
    "void five() { bool b = 5; }\n"
    "void none() { for (i : int[3,1]) g = 1; }\n"
    "void iterate() { for (i : int[1,2]) g = i; }\n"
    "process P() { state l; init l; }\n"
    "system P;\n";

class FunctionListings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the presence of the variable is tested, so an empty value passes too. A failure
        // here keeps the test body from running, though m is already compiled, since members are
        // built before SetUp.
        ASSERT_NE(std::getenv("KORVEN_DISABLE_OPTIMISER"), nullptr)
            << "these listings are only meaningful without the optimiser";
    }

    // The code of the function, from its entry to the entry of the next
    // one (or the end).
    Code body(const std::string& function)
    {
        const int32_t entry = m.entryOf(function);
        int32_t end = m.program->getCodeSize();
        // Keeps the nearest entry above this one, so the order of the symbols does not matter.
        // With entries 10, 40 and 25, the function at 10 ends at 25 and the one at 40 runs to the
        // end of the code.
        for (Symbol* c = m.root->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (!c->type.is(ZEPH::FUNCTION))
                continue;
            const int32_t other = m.entryOf(c->name);
            if (other > entry && other < end)
                end = other;
        }
        Code code = vm_testing::decode(*m.program, entry);
        Code own;
        // Addresses count cells while own counts instructions: an instruction takes one cell for
        // its opcode and one per operand. The size check keeps the index valid if decoding yields
        // fewer instructions than the range would hold.
        for (int32_t address = entry; address < end && own.size() < code.size();) {
            own.push_back(code[own.size()]);
            address += 1 + Program::getOperandCount(own.back().opcode);
        }
        return own;
    }

    // The address of a local or parameter of the function.
    int32_t local(const std::string& function, const std::string& name)
    {
        for (Symbol* c = m.node(function)->firstChild.get(); c != nullptr; c = c->next.get())
            if (c->name == name)
                return c->getOffset();
        ADD_FAILURE() << name;
        return -1;
    }

    CompiledFunctions m{listingModel};
};

// The address after the instructions.
int32_t after(int32_t from, const Code& code)
{
    // The size depends on the opcode alone, so a jump whose target is still unknown can be
    // measured without one and the result then used as its target.
    for (const auto& instr : code)
        from += 1 + Program::getOperandCount(instr.opcode);
    return from;
}

TEST_F(FunctionListings, AVoidBodyWithoutReturnStillReturns)
{
    const int32_t g = m.at("g");
    // The store leaves a cell on the stack; the pop drops it because the assignment is used as a
    // statement.
    EXPECT_EQ(body("touch"), (Code{push(g), push(7), op(Opcode::store), op(Opcode::pop),
                                   op(Opcode::return_)}));
}

TEST_F(FunctionListings, AnIfWithoutElsePatchesOneJumpPastItsBranch)
{
    const int32_t entry = m.entryOf("onlyIf");
    const int32_t v = local("onlyIf", "v");
    const int32_t g = m.at("g");
    const Code test{push(v), op(Opcode::loadN, 1)};
    const Code branch{push(g), push(1), op(Opcode::store), op(Opcode::pop)};
    const int32_t end = after(entry, test + Code{op(Opcode::jmpz)} + branch);
    EXPECT_EQ(body("onlyIf"), test + Code{op(Opcode::jmpz, end)} + branch +
                                  Code{op(Opcode::return_)});
}

TEST_F(FunctionListings, AnIfWithElseJumpsOverTheElseBranch)
{
    const int32_t entry = m.entryOf("either");
    const int32_t v = local("either", "v");
    const int32_t g = m.at("g");
    const Code test{push(v), op(Opcode::loadN, 1)};
    const Code one{push(g), push(1), op(Opcode::store), op(Opcode::pop)};
    const Code two{push(g), push(2), op(Opcode::store), op(Opcode::pop)};
    // The else branch begins after the jmp that closes the first branch, so that jump has to be
    // measured too. The second branch simply runs on into the return.
    const int32_t other = after(entry, test + Code{op(Opcode::jmpz)} + one + Code{op(Opcode::jmp)});
    const int32_t end = after(other, two);
    EXPECT_EQ(body("either"), test + Code{op(Opcode::jmpz, other)} + one +
                                  Code{op(Opcode::jmp, end)} + two + Code{op(Opcode::return_)});
}

TEST_F(FunctionListings, ReturningARecordCopiesAllItsCellsAtOnce)
{
    const int32_t t = local("make", "t");
    const Code code = body("make");
    // The count 3 is the cells of Pair: x, y and z. Only the tail is compared, which leaves out
    // whatever is emitted for the declaration of t.
    const Code tail{op(Opcode::lid, m.node("make")->returnSlot), push(t),
                    op(Opcode::assignN, 3), op(Opcode::return_)};
    // Without this check a shorter body would put the iterator below before the beginning of the
    // code.
    ASSERT_GE(code.size(), tail.size());
    EXPECT_EQ(Code(code.end() - std::ptrdiff_t(tail.size()), code.end()), tail);
}

TEST_F(FunctionListings, AnAssertionTestsTheValue)
{
    const int32_t c = local("check", "c");
    EXPECT_EQ(body("check"), (Code{push(c), op(Opcode::loadN, 1), op(Opcode::assert),
                                   op(Opcode::return_)}));
}

TEST_F(FunctionListings, ABlockInitialisesItsBoolLocalAsZeroOrOne)
{
    const int32_t b = local("five", "b");
    // The double negation maps any non-zero value to 1: 5 becomes 0, then 1.
    EXPECT_EQ(body("five"), (Code{push(b), push(5), op(Opcode::not_), op(Opcode::not_),
                                  op(Opcode::storeN, 1), op(Opcode::pop), op(Opcode::return_)}));
}

TEST_F(FunctionListings, IterationsTestAfterTheBody)
{
    // The range int[3,1] is empty, so neither the loop nor its body is emitted.
    EXPECT_EQ(body("none"), (Code{op(Opcode::return_)}));

    const int32_t entry = m.entryOf("iterate");
    const int32_t i = local("iterate", "i");
    const int32_t g = m.at("g");
    const Code start{push(i), push(1), op(Opcode::store)};
    const int32_t loop = after(entry, start);
    // The address of i stays on the stack from the start, under the body's own use of it, and the
    // load after the body reads i through it. Adding -2 gives zero at the upper bound: i = 1 gives
    // -1 and goes on to the step, i = 2 gives 0 and leaves. The counter is therefore never stepped
    // past its bound.
    const Code each{push(g), push(i), op(Opcode::loadN, 1), op(Opcode::store), op(Opcode::pop),
                    op(Opcode::load), push(-2), op(Opcode::plus)};
    const Code step{push(i), push(1), op(Opcode::increment), op(Opcode::jmp, loop)};
    const int32_t end = after(loop, each + Code{op(Opcode::jmpz)} + step);
    EXPECT_EQ(body("iterate"),
              start + each + Code{op(Opcode::jmpz, end)} + step + Code{op(Opcode::return_)});
}

TEST_F(FunctionListings, ACallPassesItsArgumentsThroughTheParameterCells)
{
    const int32_t f = m.at("inc");
    // The first index past the system's variables, used here as the cell that receives the call's
    // result.
    const int32_t n = m.system->getVariableCount();
    const Code result{push(f), push(1), op(Opcode::plus), push(n), op(Opcode::store),
                      op(Opcode::pop)};
    // The copy keeps f on the stack for the final call while its duplicate serves to write n into
    // cell f + 1. That cell is written again after the argument is evaluated and before it is
    // stored in the parameter cell f + 2. The closing push leaves the result's address.
    const Code expected =
        Code{push(f), op(Opcode::copy)} + Code(result.begin() + 1, result.end()) +
                  Code{push(f), push(2), op(Opcode::plus), push(1)} + result +
                  Code{op(Opcode::store), op(Opcode::pop), op(Opcode::call), push(n)};
    EXPECT_EQ(m.emitted("inc(1)"), expected);
}

TEST_F(FunctionListings, AValuePassedByReferenceGoesThroughACellOfItsOwn)
{
    const int32_t f = m.at("peek");
    const int32_t n = m.system->getVariableCount();
    const Code result{push(f), push(1), op(Opcode::plus), push(n), op(Opcode::store),
                      op(Opcode::pop)};
    // The literal has no address, so it gets cell n + 1. The swap puts that address under the 4;
    // the first store writes 4 there and leaves the address, which the second store writes into
    // the parameter cell f + 2.
    const Code expected =
        Code{push(f), op(Opcode::copy)} + Code(result.begin() + 1, result.end()) +
                  Code{push(f), push(2), op(Opcode::plus), push(4)} + result +
                  Code{push(n + 1), op(Opcode::swap), op(Opcode::store), op(Opcode::store),
                       op(Opcode::pop), op(Opcode::call), push(n)};
    EXPECT_EQ(m.emitted("peek(4)"), expected);
}

TEST_F(FunctionListings, AnIntPassedToABoolParameterIsNormalised)
{
    const int32_t f = m.at("bit");
    const int32_t n = m.system->getVariableCount();
    const Code result{push(f), push(1), op(Opcode::plus), push(n), op(Opcode::store),
                      op(Opcode::pop)};
    // The two negations come just before the store, so the parameter cell receives 1, not 5.
    const Code expected =
        Code{push(f), op(Opcode::copy)} + Code(result.begin() + 1, result.end()) +
                  Code{push(f), push(2), op(Opcode::plus), push(5)} + result +
                  Code{op(Opcode::not_), op(Opcode::not_), op(Opcode::store), op(Opcode::pop),
                       op(Opcode::call), push(n)};
    EXPECT_EQ(m.emitted("bit(5)"), expected);
}

TEST_F(FunctionListings, ABoolVariablePassedByValueIsCopiedCellToCell)
{
    const int32_t f = m.at("bit");
    const int32_t n = m.system->getVariableCount();
    const Code result{push(f), push(1), op(Opcode::plus), push(n), op(Opcode::store),
                      op(Opcode::pop)};
    // The address of flag is pushed, not its value, and assignN copies the one cell. No negations
    // are needed because the source is already a bool.
    const Code expected =
        Code{push(f), op(Opcode::copy)} + Code(result.begin() + 1, result.end()) +
        Code{push(f), push(2), op(Opcode::plus), push(m.at("flag"))} + result +
        Code{op(Opcode::assignN, 1), op(Opcode::pop), op(Opcode::call), push(n)};
    EXPECT_EQ(m.emitted("bit(flag)"), expected);
}

TEST_F(FunctionListings, AVoidCallLeavesZero)
{
    const int32_t f = m.at("touch");
    // A non-null marker that must not be dereferenced: it makes the null check below prove that
    // the call reset the pointer.
    Symbol* returned = reinterpret_cast<Symbol*>(1);
    // No result cell is set up for a void function; the 0 stands where a result would be.
    EXPECT_EQ(m.emitted("touch()", &returned), (Code{push(f), op(Opcode::call), push(0)}));
    EXPECT_EQ(returned, nullptr);
}

} // namespace
