/*
 * Runs the expression builder, partly through the parser and partly by direct calls, and checks
 * the trees, types, positions and errors that come out. A fixture first fills a system with
 * symbols, because the builder looks names up there. Parsing then leaves its result on the
 * builder's fragment stack, where index 0 is the newest, and errors collect in the system. A
 * second fixture does the same for a process with free parameters. GoogleTest builds a new fixture
 * object for each test, but within one test errors carry over from one parse to the next.
 */
#include "model/core/system.h"
#include "model/parser/expression_builder.h"
#include "model/parser/parser.h"
#include "tests/case_name.h"
#include "tests/model/parser/located_errors.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // A system with a few globals to resolve names against:
    // int x; int f(int, int); struct { int a; bool b; } r; typedef int[0,3] T.
    class ExpressionBuilderTest : public ::testing::Test
    {
    protected:
        // Declared before the builder, which receives its address, so it is constructed first and
        // destroyed last.
        TimedAutomataSystem system;
        ExpressionBuilder builder{&system};

        void SetUp() override
        {
            declarations_t& globals = system.getGlobals();
            type_t intType = type_t::createPrimitive(INT);
            system.addVariable(globals, intType, "x", expr_t());
            system.addVariable(globals, type_t::createPrimitive(BOOL), "b", expr_t());
            type_t record = type_t::createRecord({intType, type_t::createPrimitive(BOOL)},
                                                 {"a", "b"}, position_t());
            system.addVariable(globals, record, "r", expr_t());
            // The same record behind a constant prefix, so a test can see whether selecting a
            // field keeps the prefix.
            system.addVariable(globals, type_t::createPrefix(record, CONSTANT), "cr", expr_t());
            type_t array = type_t::createArray(intType, intType, position_t());
            system.addVariable(globals, array, "arr", expr_t());
            type_t function = type_t::createFunction(intType, {intType, intType}, {"p", "q"},
                                                     position_t());
            funrec_t* f = nullptr;
            system.addFunction(globals, function, "f", f);
            type_t range = type_t::createRange(intType, expr_t::createConstant(0),
                                               expr_t::createConstant(3), position_t());
            globals.frame.addSymbol("T", type_t::createTypeDef("T", range, position_t()));
        }

        // Parses one grammar part, an expression by default, and returns the parser's code. The
        // word label is the path given to the text; it comes back in the errors as 'in label'.
        int parse(const char* text, int32_t part = S_EXPRESSION)
        {
            return parseTextPart(text, &builder, true, part, "label");
        }

        // The newest fragment. Something must have been pushed before, by a parse or a direct
        // builder call.
        expr_t top()
        {
            return builder.getFragments()[0];
        }

        std::vector<std::string> errors() const
        {
            return locatedErrors(system);
        }
    };

    TEST_F(ExpressionBuilderTest, expressionPartLeavesOneFragment)
    {
        ASSERT_EQ(parse("1 + 2"), 0);
        ASSERT_EQ(builder.getFragments().size(), 1u);
        expr_t e = top();
        EXPECT_EQ(e.getKind(), PLUS);
        EXPECT_EQ(e.getChild(0).getValue(), 1);
        EXPECT_EQ(e.getChild(1).getValue(), 2);
        EXPECT_TRUE(e.getType().empty());
        EXPECT_TRUE(errors().empty());
    }

    TEST_F(ExpressionBuilderTest, unfinishedExpressionFailsWithOneError)
    {
        // Unlike the faults in the diagnostic table, which still return 0, an operand missing at
        // the end of the text makes the parse fail.
        EXPECT_EQ(parse("1 +"), -1);
        EXPECT_EQ(system.getErrors().size(), 1u);
    }

    struct DiagnosticCase
    {
        const char* text;
        std::string error;
        // Printed form of the tree that is built in spite of the error.
        std::string tree;
    };

    class DiagnosticTest : public ExpressionBuilderTest,
                           public ::testing::WithParamInterface<DiagnosticCase>
    {
    };

    TEST_P(DiagnosticTest, reportsAtTheExactRangeAndStillBuilds)
    {
        const DiagnosticCase& c = GetParam();
        ASSERT_EQ(parse(c.text), 0);
        EXPECT_EQ(errors(), std::vector<std::string>{c.error});
        ASSERT_EQ(builder.getFragments().size(), 1u);
        EXPECT_EQ(top().toString(), c.tree);
    }

    INSTANTIATE_TEST_SUITE_P(
        Faults, DiagnosticTest,
        ::testing::Values(
            DiagnosticCase{"y + 1",
                           "$Unknown_identifier: y in label at line 1 column 0 to line 1 column 1",
                           "false + 1"},
            DiagnosticCase{"x +\n  y",
                           "$Unknown_identifier: y in label at line 2 column 2 to line 2 column 3",
                           "x + false"},
            DiagnosticCase{"x(1)",
                           "$Function_expected in label at line 1 column 0 to line 1 column 4",
                           "0"},
            DiagnosticCase{"x.f",
                           "x $is_not_a_structure in label at line 1 column 0 to line 1 column 3",
                           "x"},
            DiagnosticCase{"r.c + 1",
                           "r $has_no_member_named c in label at line 1 column 0 to line 1 column 3",
                           "r + 1"},
            DiagnosticCase{"f(1)",
                           "$Wrong_number_of_arguments in label at line 1 column 0 to line 1 column 4",
                           "f(1)"}),
        korven_test::namedBy(&DiagnosticCase::text));

    TEST_F(ExpressionBuilderTest, callOfAFunction)
    {
        ASSERT_EQ(parse("f(x, 2)"), 0);
        expr_t call = top();
        EXPECT_EQ(call.getKind(), FUNCALL);
        // The callee counts as well: f and two arguments make 3, so 'f(1)' below has 2 even though
        // its argument count is wrong.
        EXPECT_EQ(call.getValue(), 3);
        EXPECT_EQ(call.getSize(), 3u);
        EXPECT_EQ(call.getType().getKind(), INT);
        EXPECT_TRUE(errors().empty());

        ASSERT_EQ(parse("f(1)"), 0);
        EXPECT_EQ(top().getKind(), FUNCALL);
        EXPECT_EQ(top().getValue(), 2);
    }

    TEST_F(ExpressionBuilderTest, fieldSelectionKeepsTheRecordsPrefix)
    {
        ASSERT_EQ(parse("r.b"), 0);
        EXPECT_EQ(top().getKind(), DOT);
        // The value is the field's index in the record: a is 0, b is 1.
        EXPECT_EQ(top().getValue(), 1);
        EXPECT_EQ(top().getType().getKind(), BOOL);
        ASSERT_EQ(parse("cr.a"), 0);
        // The prefix is the outermost kind, and is(INT) looks through it to the field's own type.
        EXPECT_EQ(top().getType().getKind(), CONSTANT);
        EXPECT_TRUE(top().getType().is(INT));
    }

    struct TypeCase
    {
        const char* text;
        node_kind_t kind;
        // The kind of the type built with the node; UNKNOWN for none.
        node_kind_t type;
    };

    class BuiltTypeTest : public ExpressionBuilderTest,
                          public ::testing::WithParamInterface<TypeCase>
    {
    };

    TEST_P(BuiltTypeTest, nodeCarriesTheTypeKnownAtOnce)
    {
        const TypeCase& c = GetParam();
        ASSERT_EQ(parse(c.text), 0);
        // Operand types are not judged while building: even x[1] on a plain int gives no error and
        // merely lacks a type.
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(top().getKind(), c.kind);
        EXPECT_EQ(top().getType().getKind(), c.type);
    }

    // The prefix forms carry int at once, while the postfix forms have no type yet. An assignment
    // takes the type of its left side, so 'x = b' is INT. Unary plus leaves no node, so '+x' is
    // the identifier itself. '-2147483648' becomes one constant, since 2147483648 without its sign
    // does not fit a signed 32-bit integer, whereas '- 5' keeps its UNARY_MINUS.
    INSTANTIATE_TEST_SUITE_P(
        Nodes, BuiltTypeTest,
        ::testing::Values(TypeCase{"x++", POST_INCREMENT, UNKNOWN},
                          TypeCase{"++x", PRE_INCREMENT, INT},
                          TypeCase{"x--", POST_DECREMENT, UNKNOWN},
                          TypeCase{"--x", PRE_DECREMENT, INT},
                          TypeCase{"x = b", ASSIGN, INT},
                          TypeCase{"b ? x : b", INLINE_IF, INT},
                          TypeCase{"arr[1]", ARRAY, INT},
                          TypeCase{"x[1]", ARRAY, UNKNOWN},
                          TypeCase{"-x", UNARY_MINUS, UNKNOWN},
                          TypeCase{"+x", IDENTIFIER, INT},
                          TypeCase{"!x", NOT, UNKNOWN},
                          TypeCase{"not x", NOT, UNKNOWN},
                          TypeCase{"- 5", UNARY_MINUS, UNKNOWN},
                          TypeCase{"-2147483648", CONSTANT, INT},
                          TypeCase{"true", CONSTANT, BOOL},
                          TypeCase{"false", CONSTANT, BOOL},
                          TypeCase{"1.5", DOUBLE, DOUBLE},
                          TypeCase{"sqrt(x)", SQRT, UNKNOWN},
                          TypeCase{"x'", RATE, UNKNOWN}),
        korven_test::namedBy(&TypeCase::text));

    TEST_F(ExpressionBuilderTest, commaTakesTheTypeOfItsRightOperand)
    {
        ASSERT_EQ(parse("x, b", S_EXPRESSION_LIST), 0);
        EXPECT_EQ(top().getKind(), COMMA);
        EXPECT_EQ(top().getType().getKind(), BOOL);
    }

    TEST_F(ExpressionBuilderTest, implicationIsBuiltAsNegatedDisjunction)
    {
        ASSERT_EQ(parse("x imply b"), 0);
        expr_t imply = top();
        ASSERT_EQ(parse("!x || b"), 0);
        // The two texts differ in length, so this equality holds only if equal ignores positions.
        EXPECT_TRUE(imply.equal(top()));
        EXPECT_EQ(imply.getKind(), OR);
        EXPECT_EQ(imply.getChild(0).getKind(), NOT);
        // The negation covers the left operand, the or-node the whole text.
        position_t whole = imply.getPosition();
        position_t left = imply.getChild(0).getPosition();
        EXPECT_EQ(left.start, whole.start);
        EXPECT_EQ(left.end, whole.start + 1);
        EXPECT_EQ(whole.end - whole.start, 9);
    }

    TEST_F(ExpressionBuilderTest, constantsAndTheirRanges)
    {
        ASSERT_EQ(parse(" 1.5"), 0);
        position_t real = top().getPosition();
        // The leading blank stays out of the range: the text has four characters, the number
        // three.
        EXPECT_EQ(real.end - real.start, 3);
        EXPECT_NE(real, position_t());
        ASSERT_EQ(parse("  7"), 0);
        position_t p = top().getPosition();
        EXPECT_EQ(p.end - p.start, 1);
        EXPECT_NE(p, position_t());
        ASSERT_EQ(parse("-2147483648"), 0);
        EXPECT_EQ(top().getValue(), INT32_MIN);
    }

    // The printed text of an expression reads back as the same expression.
    TEST_F(ExpressionBuilderTest, negationsPrintAsTextThatReadsBackTheSame)
    {
        // Input text and its expected printed form. The parentheses matter: the negation of -x
        // printed as '--x' would read back as a decrement.
        const std::pair<const char*, const char*> cases[] = {
            {"-(-x)", "-(-x)"},
            {"- -x", "-(-x)"},
            {"-(-3)", "-(-3)"},
            {"-(--x)", "-(--x)"},
            {"-(-(-x))", "-(-(-x))"},
            {"-(-2147483648)", "-(-2147483648)"},
            {"-x--", "-x--"},
            {"x - -3", "x - -3"},
            {"--x", "--x"},
        };
        for (const auto& [text, printed] : cases)
        {
            SCOPED_TRACE(text);
            ASSERT_EQ(parse(text), 0);
            // Held separately, since the second parse puts a new expression at index 0.
            expr_t first = top();
            EXPECT_EQ(first.toString(), printed);
            ASSERT_EQ(parse(first.toString().c_str()), 0);
            EXPECT_TRUE(top().equal(first)) << top().toString();
        }
        EXPECT_TRUE(errors().empty());
    }

    TEST_F(ExpressionBuilderTest, operationsWithoutGrammar)
    {
        // No parser runs here, so the range for the new nodes has to be set by hand.
        builder.setTokenRange(10, 20);
        builder.exprNar(4);
        builder.exprNar(5);
        // Only 4 and 5 are on the stack. With true the builder supplies the first operand itself,
        // a constant 1, so the children are 1, 4 and 5.
        builder.exprTernary(CONTROL_TOPT_2, true);
        expr_t e = top();
        EXPECT_EQ(e.getKind(), CONTROL_TOPT_2);
        EXPECT_EQ(e.getSize(), 3u);
        EXPECT_EQ(e.getChild(0).getValue(), 1);
        EXPECT_EQ(e.getChild(2).getValue(), 5);

        builder.exprNar(1);
        builder.exprNar(2);
        // Takes three fragments, the ternary node left above, 1 and 2, so that only the list
        // remains.
        builder.exprNary(LIST, 3);
        EXPECT_EQ(top().getKind(), LIST);
        EXPECT_EQ(top().getValue(), 3);
        EXPECT_EQ(builder.getFragments().size(), 1u);

        // An unknown scenario name is not an error: the child gets an empty symbol and the default
        // position.
        builder.exprScenario("nowhere");
        EXPECT_EQ(top().getKind(), SCENARIO);
        EXPECT_TRUE(top().getChild(0).getSymbol().empty());
        EXPECT_EQ(top().getChild(0).getPosition(), position_t());
        EXPECT_TRUE(errors().empty());

        builder.exprDeadlock();
        EXPECT_EQ(top().getType().getKind(), CONSTRAINT);
    }

    TEST_F(ExpressionBuilderTest, stackUnderflowIsAnInternalError)
    {
        EXPECT_THROW(builder.exprBinary(PLUS), std::logic_error);
        EXPECT_THROW(builder.typePop(), std::logic_error);
        EXPECT_THROW(builder.getFragments().pop(1), std::logic_error);
        builder.exprNar(1);
        // A call with one argument also needs the callee below it, so two fragments are required
        // and only one is there.
        EXPECT_THROW(builder.exprCallEnd(1), std::logic_error);
    }

    TEST_F(ExpressionBuilderTest, declarationsAreNotSupported)
    {
        try
        {
            // The exception passes through the parser to the caller and adds nothing to the error
            // list, as the check after the catch shows.
            parse("int y;", S_DECLARATION);
            FAIL() << "expected NotSupportedException";
        }
        catch (const NotSupportedException& e)
        {
            EXPECT_STREQ(e.what(), "declVar is not supported");
        }
        EXPECT_TRUE(errors().empty());
        EXPECT_THROW(parse("void f() { { } }", S_DECLARATION), NotSupportedException);
    }

    TEST_F(ExpressionBuilderTest, reportingCutsLongMessagesAndKeepsFormatText)
    {
        std::string longText(300, 'm');
        builder.reportError("%s", longText.c_str());
        // Passed as an argument, this text must come back unchanged; a second formatting pass
        // would act on its percent signs.
        builder.reportError("%s", "%s%n");
        ASSERT_EQ(system.getErrors().size(), 2u);
        EXPECT_EQ(system.getErrors()[0].message, std::string(255, 'm'));
        EXPECT_EQ(system.getErrors()[1].message, "%s%n");
    }

    TEST_F(ExpressionBuilderTest, errorBeforeAnyRangeHasNoPosition)
    {
        TimedAutomataSystem fresh;
        fresh.addPosition(0, 0, 1, "");
        ExpressionBuilder other(&fresh);
        // No parse and no setTokenRange has come before, so the error gets the range from 0 to
        // 2147483647, the largest signed 32-bit value.
        other.handleError("$x");
        ASSERT_EQ(fresh.getErrors().size(), 1u);
        EXPECT_EQ(fresh.getErrors()[0].startPosition, 0u);
        EXPECT_EQ(fresh.getErrors()[0].endPosition, 2147483647u);
    }

    TEST_F(ExpressionBuilderTest, typeNamesAndTypeOperations)
    {
        EXPECT_TRUE(builder.isTypeName("T"));
        EXPECT_FALSE(builder.isTypeName("x"));
        EXPECT_FALSE(builder.isTypeName("f"));
        EXPECT_FALSE(builder.isTypeName("nothing"));

        // A variable of the same name in an inner frame hides the typedef.
        scope_t inner = scope_t::createNested(system.getGlobals().frame);
        inner.addSymbol("T", type_t::createPrimitive(INT));
        builder.pushFrame(inner);
        EXPECT_FALSE(builder.isTypeName("T"));
        builder.popFrame();
        EXPECT_TRUE(builder.isTypeName("T"));
    }

    TEST_F(ExpressionBuilderTest, typeNameOfAVariableStandsInAsVoid)
    {
        // The call throws but still pushes one type, so later type operations find an operand. The
        // duplicate makes two, two pops empty the stack, and the third pop must throw.
        EXPECT_THROW(builder.typeName(0, "x"), TypeException);
        builder.typeDuplicate();
        builder.typePop();
        builder.typePop();
        EXPECT_THROW(builder.typePop(), std::logic_error);
    }
}

namespace
{
    // A template P(int[0,2] i, bool j) with a location s0 and a variable v,
    // made a process as it stands (two free parameters) and as Q = P(1, true).
    class ProcessExpressionTest : public ::testing::Test
    {
    protected:
        TimedAutomataSystem system;
        ExpressionBuilder builder{&system};

        // Registers P as a process with both parameters left unbound, which is why the calls in
        // the test below select one member of a set.
        void SetUp() override
        {
            scope_t parameters = scope_t::create();
            type_t intType = type_t::createPrimitive(INT);
            type_t index = type_t::createRange(intType, expr_t::createConstant(0),
                                               expr_t::createConstant(2), position_t());
            parameters.addSymbol("i", index);
            parameters.addSymbol("j", type_t::createPrimitive(BOOL));
            automaton_t* p = system.addTemplate("P", parameters, true, "", "");
            system.addLocation(p, "s0", expr_t(), expr_t());
            // The label shows whether selecting v keeps the declared type or reduces it to int.
            type_t labelled = type_t::createLabel(intType, "P::", position_t());
            system.addVariable(*p, labelled, "v", expr_t());
            system.addProcess(*p);
        }

        expr_t parse(const char* text)
        {
            // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
            // function has to return one.
            EXPECT_EQ(parseTextPart(text, &builder, true, S_EXPRESSION, ""), 0);
            return builder.getFragments()[0];
        }
    };

    TEST_F(ProcessExpressionTest, callOfAProcessSetBecomesSubscripts)
    {
        // Each argument becomes one subscript, in order: P(1, 0) is built as P[1][0], so the outer
        // ARRAY node belongs to j and its child to i.
        expr_t e = parse("P(1, 0)");
        EXPECT_TRUE(system.getErrors().empty());
        ASSERT_EQ(e.getKind(), ARRAY);
        ASSERT_EQ(e.getChild(0).getKind(), ARRAY);
        expr_t callee = e.getChild(0).getChild(0);
        EXPECT_EQ(callee.getKind(), IDENTIFIER);
        // Retyped as an array over i of arrays over j of the process.
        type_t outer = callee.getType();
        ASSERT_EQ(outer.getKind(), ARRAY);
        EXPECT_EQ(outer.getArraySize().getKind(), RANGE);
        ASSERT_EQ(outer.getSub().getKind(), ARRAY);
        EXPECT_EQ(outer.getSub().getArraySize().getKind(), BOOL);
        EXPECT_EQ(e.getType().getKind(), PROCESS);

        expr_t location = parse("P(1, 0).s0");
        EXPECT_EQ(location.getKind(), DOT);
        // A selected location is a bool, whereas the variable below keeps its declared type.
        EXPECT_EQ(location.getType().getKind(), BOOL);

        expr_t variable = parse("P(2, 1).v");
        EXPECT_EQ(variable.getKind(), DOT);
        EXPECT_EQ(variable.getType().getKind(), LABEL);
        EXPECT_EQ(variable.getType().getLabel(0), "P::");
        EXPECT_TRUE(system.getErrors().empty());

        // The parse still returns 0 and leaves a fragment for the helper to return. Errors add up
        // in the shared system, so the next check expects 2.
        parse("P(1)");
        ASSERT_EQ(system.getErrors().size(), 1u);
        EXPECT_EQ(system.getErrors()[0].message, "$Wrong_number_of_arguments");

        parse("P(1, 0).w");
        ASSERT_EQ(system.getErrors().size(), 2u);
        // The message prints the rewritten callee, with subscripts in place of the call.
        EXPECT_EQ(system.getErrors()[1].message, "P[1][0] $has_no_member_named w");
    }
}
