// The compiler object, and the values it computes while compiling by running
// byte code without a state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/process.h"
#include "verifier/system/variable.h"

namespace {

using namespace compiler_testing;
using ZEPH::expr_t;

// The range an error about this expression must carry: the tests compare it with the position of
// the exception thrown.
TextRange rangeOf(const expr_t& e) { return {e.getPosition().start, e.getPosition().end}; }

TEST(CompilerObject, StartsFromTheGlobalScopeOfItsModel)
{
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(modelText, &model, true));
    CompilerRef compiler(new Compiler(&model));
    EXPECT_EQ(&compiler->getModel(), &model);
    const SystemRef system = compiler->createSystem();
    EXPECT_EQ(compiler->getProgram()->getSystem(), system);
    // Creating the system adds no variables to it, although the symbol tree checked below already
    // has t(0) as its first child.
    EXPECT_EQ(system->getVariableCount(), 0);
    Symbol* root = compiler->getCurrentScope();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->firstChild->name, "t(0)");
    EXPECT_EQ(compiler->getAnalyser().getScope(), root);

    Symbol* inner = root->firstChild.get();
    // Setting the compiler's scope must move the analyser's scope too; nothing tells the analyser
    // separately, and the two would otherwise work from different symbols.
    compiler->setCurrentScope(inner);
    EXPECT_EQ(compiler->getCurrentScope(), inner);
    EXPECT_EQ(compiler->getAnalyser().getScope(), inner);
}

TEST(CompilerObject, ItsSystemAndProgramOutliveIt)
{
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(modelText, &model, true));
    SystemRef system;
    ProgramRef program;
    // These three references are declared outside the inner block so that they are used after the
    // compiler is destroyed at its end.
    ExpressionRef seven;
    {
        CompilerRef compiler(new Compiler(&model));
        system = compiler->createSystem();
        program = compiler->getProgram();
        system->addConstant(3);
        seven = compiler->makeConstantExpression(7);
    }
    // The one variable is the constant 3 added above; making the expression for 7 added none.
    EXPECT_EQ(system->getVariableCount(), 1);
    EXPECT_EQ(program->getSystem(), system);
    // Running the expression still needs its byte code, so this also shows that the code survives
    // the compiler.
    EXPECT_EQ(seven->evaluate(nullptr), 7);
}

TEST(CompilerObject, ConstantExpressionsAreShared)
{
    // Two requests for the same value must return the same object, not merely equal ones, hence
    // the comparison of the pointers.
    CompiledModel m;
    const ExpressionRef first = m.compiler->makeConstantExpression(41);
    const ExpressionRef second = m.compiler->makeConstantExpression(41);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(first->isConstant());
    EXPECT_EQ(first->evaluate(nullptr), 41);
    // The code was emitted all the same: push, halt.
    const int32_t size = m.program->getCodeSize();
    EXPECT_EQ(m.program->getOpcode(size - 1), Opcode::halt);
}

TEST(CompilerObject, ReadsVariablesWithoutAState)
{
    CompiledModel m;
    const int32_t n = m.at("N");
    EXPECT_EQ(m.compiler->getVariable(n), m.system->getVariable(n));
    EXPECT_EQ(m.compiler->getVariableWithIndex(n), std::make_pair(m.system->getVariable(n), n));

    std::set<int32_t> values;
    const int32_t record = m.at("R");
    // R takes three consecutive cells holding 1, 2 and 3. N is 3 as well, so four cells give three
    // values: the set merges the duplicate.
    m.compiler->collectVariableValues({n, record, record + 1, record + 2}, values);
    EXPECT_EQ(values, (std::set<int32_t>{1, 2, 3}));
    // A state variable has no value without a state.
    EXPECT_THROW(m.compiler->collectVariableValues({m.at("a")}, values),
                 CannotEvaluateExpression);
}

// Each test gets a fresh compiled model. The helper checks for leftovers after the call returns,
// so tests that expect an exception call evaluateConstant themselves and repeat those checks after
// catching it.
class Evaluation : public ::testing::Test
{
protected:
    // Evaluates and checks that the program and the variables are as before.
    int32_t evaluate(const std::string& text)
    {
        const expr_t e = m.parse(text);
        // Taken after parsing, so that the comparison below covers the evaluation alone.
        const int32_t size = m.program->getCodeSize();
        const int32_t variables = m.system->getVariableCount();
        const int32_t value = m.compiler->evaluateConstant(e);
        EXPECT_EQ(m.program->getCodeSize(), size) << text;
        EXPECT_EQ(m.system->getVariableCount(), variables) << text;
        return value;
    }

    CompiledModel m;
};

TEST_F(Evaluation, RunsTheCodeAndRemovesIt)
{
    EXPECT_EQ(evaluate("7"), 7);
    EXPECT_EQ(evaluate("N * 2 + 1"), 7);
    // The cells of R are 1, 2, 3 with u first, so v[1] is 3 and the result is 3 - 1 = 2.
    EXPECT_EQ(evaluate("R.v[1] - R.u"), 2);
    EXPECT_EQ(evaluate("N > 2 ? -N : N"), -3);
    // The smaller of 3 and 2.
    EXPECT_EQ(evaluate("N <? 2"), 2);
}

TEST_F(Evaluation, RefusesAnExpressionThatReadsTheState)
{
    // In the last text N > 2 holds, since N is 3, so flag really is read and the evaluation is
    // refused. With N < 2, as at the end of this test, the right side is never reached and the
    // result is 0.
    for (const char* text : {"a + 1", "N * 2 + r.f", "m", "N > 2 && flag"}) {
        const expr_t e = m.parse(text);
        const int32_t size = m.program->getCodeSize();
        const int32_t variables = m.system->getVariableCount();
        try {
            m.compiler->evaluateConstant(e);
            ADD_FAILURE() << text;
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "$Must_be_computable_at_compile_time") << text;
            EXPECT_EQ(error.getPosition(), rangeOf(e)) << text;
        }
        EXPECT_EQ(m.program->getCodeSize(), size) << text;
        EXPECT_EQ(m.system->getVariableCount(), variables) << text;
    }
    // Whatever was skipped at run time is never asked for.
    EXPECT_EQ(evaluate("N < 2 && flag"), 0);
}

TEST_F(Evaluation, RunTimeFailuresPassAndLeaveNothingBehind)
{
    // N is 3, so the divisor is 3 - 3 = 0. The error is expected at the range of the whole
    // division, not at that of the divisor.
    const expr_t e = m.parse("N / (N - 3)");
    const int32_t size = m.program->getCodeSize();
    try {
        m.compiler->evaluateConstant(e);
        FAIL() << "divided";
    } catch (const CannotEvaluateExpression& error) {
        EXPECT_STREQ(error.what(), "Division by zero");
        EXPECT_EQ(error.getPosition(), rangeOf(e));
    }
    EXPECT_EQ(m.program->getCodeSize(), size);
    // The evaluation's mark went with it: an outer mark rewinds as usual.
    const int32_t outer = m.program->mark();
    // This instruction stands for code under construction: the evaluation below must remove its
    // own code and leave this in place, until the rewind to the outer mark takes it away.
    m.program->emit(vm_testing::noText, Opcode::push, 1);
    EXPECT_EQ(evaluate("N"), 3);
    m.program->rewind(outer);
    EXPECT_EQ(m.program->getCodeSize(), size);
}

TEST_F(Evaluation, ValuesComeFirstPushedFirstInFrontOfTheList)
{
    const expr_t initialiser = static_cast<ZEPH::varrec_t*>(m.global("R").getData())->expr;
    // The 9 already in the list shows where new values go: 1, 2, 3 are put before it in their own
    // order, not appended.
    std::vector<int32_t> values = {9};
    const int32_t variables = m.system->getVariableCount();
    EXPECT_FALSE(m.compiler->evaluateValues(initialiser, values, false));
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3, 9}));
    EXPECT_EQ(m.system->getVariableCount(), variables);

    values.clear();
    EXPECT_FALSE(m.compiler->evaluateValues(m.parse("R"), values, false));
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3}));

    values.clear();
    // With the last argument true, an expression that names a variable gives its index instead of
    // its value, and the result true says so. R.v starts one cell after R, behind u.
    EXPECT_TRUE(m.compiler->evaluateValues(m.parse("R.v"), values, true));
    EXPECT_EQ(values, (std::vector<int32_t>{m.at("R") + 1}));

    values.clear();
    // A sum has no variable index, so even with the last argument true its value 3 + 1 = 4 is
    // given, and the result is false.
    EXPECT_FALSE(m.compiler->evaluateValues(m.parse("N + 1"), values, true));
    EXPECT_EQ(values, (std::vector<int32_t>{4}));
}

// Tests a channel's bit in a set packed 32 to a word: channel 35 would be bit 3 of word 1. A
// channel beyond the last word counts as absent, so short or empty sets can be asked too.
bool has(const std::vector<uint32_t>& set, int32_t bit)
{
    const auto word = std::size_t(bit / 32);
    return word < set.size() && (set[word] >> (bit % 32) & 1u) != 0;
}

TEST_F(Evaluation, ChannelArraysGiveConsecutiveNumbers)
{
    std::vector<int32_t> channels;
    std::vector<uint32_t> set(1, 0);
    // Fixes the number of the first element, from which the expected 4, 5, 6 follow.
    ASSERT_EQ(m.compiler->evaluateConstant(m.parse("cs[0]")), 4);
    m.compiler->collectChannels(m.parse("cs"), channels, set);
    EXPECT_EQ(channels, (std::vector<int32_t>{4, 5, 6}));
    // An empty expression stands for channel 0: it accounts for the 0 in the list below, before
    // the 2 of dh.
    m.compiler->collectChannels(expr_t(), channels, set);
    m.compiler->collectChannels(m.parse("dh"), channels, set);
    EXPECT_EQ(channels, (std::vector<int32_t>{4, 5, 6, 0, 2}));
    // Bits 0, 2, 4, 5 and 6: the same channels as in the list, which keeps them in the order
    // collected.
    EXPECT_EQ(set[0], 0b1110101u);
    EXPECT_TRUE(has(set, 0));
    EXPECT_FALSE(has(set, 1));
}

TEST_F(Evaluation, IODeclarationsFindTheirProcessByItsFullName)
{
    for (const char* name : {"P(1,1)", "P(1,2)", "P"})
        m.system->addProcess(ProcessRef(new Process(1, name)));
    std::list<ZEPH::iorec_t> declarations(3);
    auto it = declarations.begin();
    it->instanceName = "P";
    // The parameters are evaluated to build the name: 1 and 3 - 1 = 2 give P(1,2).
    it->param = {m.parse("1"), m.parse("N - 1")};
    it->inputs = {m.parse("ch")};
    it->outputs = {m.parse("dh"), m.parse("cs[1]")};
    it->csp = {m.parse("eh")};
    ++it;
    // No process has this name; the declaration must be passed over without an error and without
    // stopping the one after it.
    it->instanceName = "Q";
    it->inputs = {m.parse("dh")};
    ++it;
    it->instanceName = "P";
    it->outputs = {m.parse("ch")};
    m.compiler->compileIODeclarations(declarations);

    const Process& named = *m.system->findProcess("P(1,2)");
    EXPECT_TRUE(has(named.getInputChannels(), 1));
    // Channel 2 is an input in the declaration of Q alone, so it must not turn up here.
    EXPECT_FALSE(has(named.getInputChannels(), 2));
    EXPECT_TRUE(has(named.getOutputChannels(), 2));
    EXPECT_TRUE(has(named.getOutputChannels(), 5));
    EXPECT_FALSE(has(named.getOutputChannels(), 1));
    EXPECT_TRUE(has(named.getCspChannels(), 3));
    // Differs from the declared process in its last argument alone, and must receive none of its
    // channels.
    const Process& other = *m.system->findProcess("P(1,1)");
    EXPECT_FALSE(has(other.getInputChannels(), 1));
    EXPECT_FALSE(has(other.getOutputChannels(), 2));
    // A declaration without parameters names the process without them.
    EXPECT_TRUE(has(m.system->findProcess("P")->getOutputChannels(), 1));
}

} // namespace
