/*
 * Checks what ProgramExpression::create makes of emitted code: a shared Constant, the system's own
 * Variable, or a program expression that runs the code on a state. The cases go through compile(),
 * which ends the code with a halt, emits it and passes the entry address on. Some tests compare
 * the resulting pointers, others evaluate on a VmState and read back the integer, a stored
 * variable or the double result. The rest cover failures during a run and lifetimes, both of an
 * expression that outlives its Machine and of a System that holds an expression of its own
 * program.
 */
#include "verifier/compiler/program_expression.h"

#include <gtest/gtest.h>

#include <new>

#include "vm_fixture.h"

namespace {

using namespace vm_testing;

// Compiles code the way the compiler does: a block, the code, halt, then the
// expression.
ExpressionRef compile(Program& program, const Code& code, const VariableSet& reads = {},
                      const VariableSet& writes = {})
{
    // The halt goes on a copy because the caller's code is const. Several expressions share one
    // program, so without it a run would continue into the words emitted after this block.
    Code whole = code;
    whole.push_back({Opcode::halt});
    const int32_t entry = emitOptimised(program, whole);
    // The new handle is made from a plain reference, so the program must already live on the heap
    // under another handle.
    return ProgramExpression::create(ProgramRef(&program), entry, reads, writes);
}

TEST(ProgramExpressions, ShareOneConstantPerValue)
{
    Machine first;
    Machine second;
    const ExpressionRef seven = compile(*first.program, {{Opcode::push, 7}});
    const ExpressionRef again = compile(*first.program, {{Opcode::push, 7}});
    // 3 + 4 must end as the same object as a plain push of 7: sharing goes by value, not by how
    // the code was written.
    const ExpressionRef folded = compile(*first.program, {{Opcode::push, 3}, {Opcode::push, 4},
                                                          {Opcode::plus}});
    const ExpressionRef eight = compile(*first.program, {{Opcode::push, 8}});
    // Another model's program keeps constants of its own.
    const ExpressionRef elsewhere = compile(*second.program, {{Opcode::push, 7}});
    EXPECT_EQ(seven.get(), again.get());
    EXPECT_EQ(seven.get(), folded.get());
    EXPECT_NE(seven.get(), eight.get());
    EXPECT_NE(seven.get(), elsewhere.get());
    EXPECT_EQ(elsewhere->evaluate(nullptr), 7);
    auto* constant = dynamic_cast<Constant*>(seven.get());
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->getValue(), 7);
}

TEST(ProgramExpressions, OfAConstantVariableAreItsSharedConstant)
{
    Machine machine;
    // Reading a constant variable of value 7 must give the very object that a push of 7 gives.
    const ExpressionRef seven = compile(*machine.program, {{Opcode::lid, Machine::seven}});
    const ExpressionRef shared = compile(*machine.program, {{Opcode::push, 7}});
    EXPECT_EQ(seven.get(), shared.get());
}

TEST(ProgramExpressions, OfASingleVariableAreTheVariableItself)
{
    Machine machine;
    const ExpressionRef b = compile(*machine.program, {{Opcode::lid, Machine::b}});
    // Pointer equality shows that no wrapper is built around a lone lid.
    EXPECT_EQ(b.get(), machine.system->getVariable(Machine::b));
}

TEST(ProgramExpressions, RunTheCodeAndAnswerTheLastValueLeft)
{
    Machine machine;
    // No operator joins the two pushes, so both values are left and the upper one, 2, is the
    // answer. The code touches neither a nor b, so the sets checked below can only be those handed
    // to create.
    const ExpressionRef both = compile(*machine.program, {{Opcode::push, 1}, {Opcode::push, 2}},
                                       {Machine::a}, {Machine::b});
    ASSERT_NE(dynamic_cast<ProgramExpression*>(both.get()), nullptr);
    VmState state(machine.system.get());
    EXPECT_EQ(both->evaluate(&state), 2);
    EXPECT_TRUE(both->isTrivial());
    // Not constant, although the code reads no variable.
    EXPECT_FALSE(both->isConstant());
    EXPECT_EQ(both->getReads(), VariableSet{Machine::a});
    EXPECT_EQ(both->getWrites(), VariableSet{Machine::b});
}

TEST(ProgramExpressions, AnswerZeroWhenTheCodeLeavesNothing)
{
    Machine machine;
    // The pop removes what the store leaves, so the answer is 0 and not the 9 that was written to
    // a.
    const ExpressionRef update =
        compile(*machine.program, {{Opcode::push, Machine::a}, {Opcode::push, 9},
                                   {Opcode::store}, {Opcode::pop}});
    const ExpressionRef nothing = compile(*machine.program, {});
    VmState state(machine.system.get());
    EXPECT_EQ(update->evaluate(&state), 0);
    EXPECT_EQ(state.values[0], 9);
    EXPECT_EQ(nothing->evaluate(&state), 0);
}

TEST(ProgramExpressions, EvaluateGuardsOnTheState)
{
    Machine machine;
    // a <= 3 && b == 2
    const ExpressionRef guard =
        compile(*machine.program, {{Opcode::lid, Machine::a}, {Opcode::push, 3}, {Opcode::le},
                                   {Opcode::lid, Machine::b}, {Opcode::push, 2}, {Opcode::eq},
                                   {Opcode::and_}});
    VmState state(machine.system.get());
    // a = 3 lies on the bound of the guard and passes; a = 4 is the first value to fail.
    state.values = {3, 2, 0};
    EXPECT_EQ(guard->evaluate(&state), 1);
    state.values = {4, 2, 0};
    EXPECT_EQ(guard->evaluate(&state), 0);
    // Negation wraps the compiled code.
    EXPECT_EQ(guard->negate()->evaluate(&state), 1);
}

TEST(ProgramExpressions, LeaveADoubleInTheState)
{
    Machine machine;
    const ExpressionRef rate = compile(
        *machine.program, {doublePush(2.5), doublePush(2.0), {Opcode::opDoubleMul},
                           {Opcode::opDoubleRet}});
    VmState state(machine.system.get());
    // The product goes to doubleResult and no integer is left, hence the 0. A caller has to read
    // the state, not the return value.
    EXPECT_EQ(rate->evaluate(&state), 0);
    EXPECT_DOUBLE_EQ(state.doubleResult, 5.0);
}

TEST(ProgramExpressions, KeepTheirProgramAlive)
{
    ExpressionRef guard;
    // Held separately because the program does not keep its System alive, and the state below is
    // built from it.
    SystemRef system;
    {
        Machine machine;
        system = machine.system;
        guard = compile(*machine.program, {{Opcode::lid, Machine::a}, {Opcode::lid, Machine::b},
                                           {Opcode::lt}});
    }
    VmState state(system.get());
    state.values = {1, 2, 0};
    EXPECT_EQ(guard->evaluate(&state), 1);
}

// Throws Failure when read, so that a run breaks off in the middle of its code.
template <typename Failure>
class FailingVariable : public Variable
{
public:
    FailingVariable() : Variable(false, 0, 0, 0, "failing") {}
    int32_t getValue(PublicState*) override { throw Failure(); }
};

TEST(ProgramExpressions, PassEveryFailureOfTheRunOn)
{
    Machine machine;
    const int32_t refused = machine.system->addVariable(new FailingVariable<std::bad_alloc>)
                                ->getIndex();
    // The push keeps this from being a lone lid, which create would answer with the variable
    // itself, and then no run would be tested.
    const ExpressionRef failing =
        compile(*machine.program, {{Opcode::push, 1}, {Opcode::lid, refused}});
    const ExpressionRef dividing =
        compile(*machine.program, {{Opcode::lid, Machine::a}, {Opcode::push, 0}, {Opcode::div}});
    VmState state(machine.system.get());
    EXPECT_THROW(failing->evaluate(&state), std::bad_alloc);
    try {
        dividing->evaluate(&state);
        ADD_FAILURE() << "the division did not fail";
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
        // The div is instruction 2 counting from 0, so the error carries the position of the
        // failing instruction, not that of the whole expression.
        EXPECT_EQ(e.getPosition(), positionOf(2));
    }
}

} // namespace

// The System holds expressions of its program, which must not hold the
// System in turn: a model whose last handle goes is freed whole.
TEST(ProgramExpressions, HeldByTheirSystemLeaveNoCycle)
{
    struct Probe : TrivialExpression
    {
        explicit Probe(bool& gone) : gone_(gone) {}
        ~Probe() override { gone_ = true; }
        void accept(ExpressionVisitor&) override {}
        int32_t evaluate(PublicState*) override { return 0; }
        // A reference, so the flag must outlive the probe; it is declared outside the block below
        // for that reason.
        bool& gone_;
    };
    bool gone = false;
    {
        SystemRef system(new System);
        base::SeedSequence seeds;
        ProgramRef program(new Program(system, seeds));
        const ExpressionRef sum = compile(*program, {{Opcode::push, 3}, {Opcode::push, 4},
                                                     {Opcode::plus}});
        system->addProgressMeasure(sum, new Probe(gone));
    }
    EXPECT_TRUE(gone);
}
