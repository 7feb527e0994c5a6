/*
 * Types single expressions against one fixed set of declarations and compares the resulting kind,
 * the errors and the warnings with table rows. Both tables run through the same check(), which
 * first reads the declarations into the inherited system, then parses the row's expression against
 * that system and hands the result to a TypeChecker. Expected diagnostics read as a message, an @
 * and the piece of the expression it points at, so a row fixes the place as well as the wording.
 * Parse errors stop a row before typing, which leaves the comparison to the checker's own
 * diagnostics.
 */
#include "checked_model.h"

#include "model/parser/expression_builder.h"
#include "model/parser/parser.h"

#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // S and T are separate scalar sets so that sa[s] can be accepted while sa[t] is refused,
    // though both indices are scalars. N gives the rows a constant with a name, next to literals
    // such as 5. The process and the system line complete the text as a model.
    const char* const declarations =
        "int i, j;\n"
        "int a[4];\n"
        "bool b;\n"
        "clock x, xs[4];\n"
        "chan c;\n"
        "const int N = 3;\n"
        "typedef scalar[3] S;\n"
        "typedef scalar[2] T;\n"
        "int sa[S];\n"
        "S s;\n"
        "T t;\n"
        "int f(int p, int q) { return p + q; }\n"
        "int none() { return 1; }\n"
        "process P() { state l; init l; }\n"
        "system P;\n";

    // An expression with its diagnostics; type is a kind the node's type
    // has when the typing succeeds, UNKNOWN when it fails.
    struct TypingCase
    {
        // Becomes the last part of the test's name, so googletest wants it unique within its table
        // and made of letters, digits and underscores.
        const char* name;
        const char* expression;
        // Independent of errors: a row may expect both a kind and an error. For i += 1.5 the error
        // is reported and the expression is still typed INT, whereas i = c has an error and
        // UNKNOWN.
        node_kind_t type;
        // Compared as a whole vector, so the order and the number of the reports count too.
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    // googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // TypingCase. Without it a failing row would be shown as raw bytes instead of its expression.
    void PrintTo(const TypingCase& c, std::ostream* out)
    {
        *out << c.expression;
    }

    std::string typingName(const ::testing::TestParamInfo<TypingCase>& info)
    {
        return info.param.name;
    }

    class TypingTable : public CheckedModel, public ::testing::WithParamInterface<TypingCase>
    {
    protected:
        // Returns void because the ASSERT macros leave the function with a plain return. They
        // leave only check(), which is enough here because the test bodies do nothing after it.
        void check()
        {
            read(declarations);
            // A cost variable has no syntax of its own.
            system.addVariable(system.getGlobals(), type_t::createPrimitive(COST), "w", expr_t());
            const TypingCase& c = GetParam();
            // From here on the text under test is the expression and not the declarations, and the
            // pieces named after the @ come from it.
            model = c.expression;
            // Read as an update list, where a comma expression may stand.
            ExpressionBuilder builder(&system);
            // A row must parse cleanly first. Otherwise a syntax or name error would end up in the
            // list that is compared with the checker's errors below.
            ASSERT_EQ(0, parseTextPart(c.expression, &builder, true, 13, ""));
            ASSERT_TRUE(errors().empty()) << ::testing::PrintToString(errors());
            expr_t e = builder.getFragments()[0];
            TypeChecker checker(&system);
            bool typed = checker.checkExpression(e);
            EXPECT_EQ(c.errors, errors());
            EXPECT_EQ(c.warnings, warnings());
            // The return value has to agree with the row: true for a row with a kind, even if it
            // also expects errors, and false for an UNKNOWN row.
            EXPECT_EQ(c.type != UNKNOWN, typed);
            if (typed && c.type != UNKNOWN)
            {
                // The type is read from the same e that was handed to the checker. An expression
                // that failed is not asked for its type, since the EXPECT above has already
                // recorded the mismatch.
                EXPECT_TRUE(e.getType().is(c.type)) << e.getType().toString();
            }
        }
    };

    // A fixture class per table gives each its own test body and suite name, so both can be
    // instantiated under the prefix Table.
    class Assignments : public TypingTable
    {
    };

    class Binders : public TypingTable
    {
    };
}

TEST_P(Assignments, typeOrReportWhereTheFaultIs)
{
    check();
}

// Some rows fix which rule comes first. N = 1 is refused at N as a left-hand side, but N = c gets
// only the type error. Others fix how far an error spreads: a[x] and sa[i] report the index and
// keep the element type INT, while sa[t] gets no type. In f(c, x < 1) both arguments are reported,
// so the first does not stop the second.
INSTANTIATE_TEST_SUITE_P(
    Table, Assignments,
    ::testing::Values(
        // plain assignment
        TypingCase{"assign", "i = 5", INT, {}, {}},
        TypingCase{"assignBoolToInt", "i = b", INT, {}, {}},
        TypingCase{"assignToConstant", "5 = i", UNKNOWN, {"$Left_hand_side_value_expected @ 5"}, {}},
        TypingCase{"assignToNamedConstant", "N = 1", UNKNOWN, {"$Left_hand_side_value_expected @ N"}, {}},
        TypingCase{"assignChannel", "i = c", UNKNOWN, {"$Incompatible_types @ i = c"}, {}},
        TypingCase{"assignChannelToConstant", "N = c", UNKNOWN, {"$Incompatible_types @ N = c"}, {}},
        TypingCase{"assignClock", "x = 0", CLOCK, {}, {}},
        // a clock takes an integer or a boolean (as 0 or 1); its own value,
        // or a condition on it, goes into neither
        TypingCase{"assignBoolToClock", "x = true", CLOCK, {}, {}},
        TypingCase{"assignClockToBool", "b = x", UNKNOWN,
                   {"$Incompatible_types: a clock, or a condition on one, cannot be stored in an integer or a "
                    "boolean @ b = x"},
                   {}},
        TypingCase{"assignClockToInt", "i = x + 1", UNKNOWN,
                   {"$Incompatible_types: a clock, or a condition on one, cannot be stored in an integer or a "
                    "boolean @ i = x + 1"},
                   {}},
        TypingCase{"assignClockConditionToBool", "b = x >= 5", UNKNOWN,
                   {"$Incompatible_types: a clock, or a condition on one, cannot be stored in an integer or a "
                    "boolean @ b = x >= 5"},
                   {}},
        // += takes integers and cost variables and stays typed
        TypingCase{"addToCost", "w += 2", COST, {}, {}},
        TypingCase{"addDouble", "i += 1.5", INT,
                   {"$Increment_operator_can_only_be_used_for_integers_and_cost_variables @ i += 1.5"}, {}},
        TypingCase{"addDoubleEnclosed", "(i += 1.5) + 1", INT,
                   {"$Increment_operator_can_only_be_used_for_integers_and_cost_variables @ i += 1.5"}, {}},
        TypingCase{"addToConstant", "N += 1", CONSTANT, {"$Left_hand_side_value_expected @ N"}, {}},
        TypingCase{"addToClock", "x += 1", CLOCK,
                   {"$Increment_operator_can_only_be_used_for_integers_and_cost_variables @ x += 1"}, {}},
        // the other compound assignments take integers only
        TypingCase{"subtractFromCost", "w -= 2", UNKNOWN,
                   {"$Non-integer_types_must_use_regular_assignment_operator @ w -= 2"}, {}},
        TypingCase{"shift", "i <<= 2", INT, {}, {}},
        TypingCase{"subtractFromBool", "b -= 1", BOOL, {}, {}},
        TypingCase{"subtractFromConstant", "N -= 1", UNKNOWN, {"$Left_hand_side_value_expected @ N"}, {}},
        TypingCase{"divideClock", "x /= 2", UNKNOWN,
                   {"$Non-integer_types_must_use_regular_assignment_operator @ x /= 2"}, {}},
        // increments
        TypingCase{"increment", "i++", INT, {}, {}},
        TypingCase{"preDecrement", "--a[1]", INT, {}, {}},
        TypingCase{"incrementBool", "b++", UNKNOWN, {"$Integer_expected @ b++"}, {}},
        TypingCase{"incrementConstant", "3++", UNKNOWN, {"$Left_hand_side_value_expected @ 3"}, {}},
        TypingCase{"incrementClock", "x++", UNKNOWN, {"$Integer_expected @ x++"}, {}},
        // subscripts
        TypingCase{"subscript", "a[i]", INT, {}, {}},
        TypingCase{"subscriptByBool", "a[b]", INT, {}, {}},
        TypingCase{"subscriptClocks", "xs[2]", CLOCK, {}, {}},
        TypingCase{"subscriptInteger", "i[0]", UNKNOWN, {"$Array_expected @ i"}, {}},
        TypingCase{"subscriptByClock", "a[x]", INT, {"$Incompatible_type @ x"}, {}},
        TypingCase{"subscriptByScalar", "sa[s]", INT, {}, {}},
        TypingCase{"subscriptByOtherScalar", "sa[t]", UNKNOWN, {"$Incompatible_type @ t"}, {}},
        TypingCase{"subscriptScalarsByInteger", "sa[i]", INT, {"$Incompatible_type @ i"}, {}},
        // calls
        TypingCase{"call", "f(1, i)", INT, {}, {}},
        TypingCase{"callWithoutParameters", "none()", INT, {}, {}},
        TypingCase{"callWithTwoBadArguments", "f(c, x < 1)", UNKNOWN,
                   {"$Incompatible_argument @ c", "$Incompatible_argument @ x < 1"}, {}},
        // inline if
        TypingCase{"inlineIf", "b ? 1 : 2", INT, {}, {}},
        TypingCase{"inlineIfOfClocks", "b ? x : xs[0]", CLOCK, {}, {}},
        TypingCase{"inlineIfChannel", "b ? 1 : c", UNKNOWN,
                   {"$Incompatible_arguments_to_inline_if @ b ? 1 : c"}, {}},
        TypingCase{"inlineIfOnClock", "x ? 1 : 2", UNKNOWN,
                   {"$First_argument_of_inline_if_must_be_an_integer @ x ? 1 : 2"}, {}},
        // comma
        TypingCase{"commaWithoutEffect", "i, j = 1", INT, {}, {"$Expression_does_not_have_any_effect @ i"}},
        TypingCase{"commaOfAssignments", "i = 1, j = 2", INT, {}, {}},
        TypingCase{"commaOfChannel", "c, i = 1", UNKNOWN, {"$Incompatible_type_for_comma_expression @ c"}, {}},
        TypingCase{"commaToChannel", "i = 1, c", UNKNOWN, {"$Incompatible_type_for_comma_expression @ c"}, {}},
        TypingCase{"commaOfClockCondition", "i = 1, x < 2", UNKNOWN,
                   {"$Incompatible_type_for_comma_expression @ x < 2"}, {}}),
    typingName);

TEST_P(Binders, typeByTheirBody)
{
    check();
}

// The quantifiers treat clocks differently: forall over xs[k] < 5 stays an INVARIANT, whereas
// exists over the same body is only a CONSTRAINT. A body of the wrong type gives two errors, first
// at the body and then at the whole binder. Side effects and a variable bound are reported too,
// yet those rows keep their type.
INSTANTIATE_TEST_SUITE_P(
    Table, Binders,
    ::testing::Values(
        TypingCase{"forallIntegers", "forall (k : int[0,3]) a[k] > 0", BOOL, {}, {}},
        TypingCase{"forallClockBounds", "forall (k : int[0,3]) xs[k] < 5", INVARIANT, {}, {}},
        TypingCase{"forallClockEqualities", "forall (k : int[0,3]) xs[k] == 5", GUARD, {}, {}},
        TypingCase{"forallRates", "forall (k : int[0,3]) xs[k]' == 0", INVARIANT_WITH_RATE, {}, {}},
        TypingCase{"forallNegations", "forall (k : int[0,3]) xs[k] != 5", CONSTRAINT, {}, {}},
        TypingCase{"existsIntegers", "exists (k : int[0,3]) a[k] > 0", BOOL, {}, {}},
        TypingCase{"existsClockBounds", "exists (k : int[0,3]) xs[k] < 5", CONSTRAINT, {}, {}},
        TypingCase{"existsRates", "exists (k : int[0,3]) xs[k]' == 0", UNKNOWN,
                   {"$Boolean_expected @ xs[k]' == 0", "$Type_error @ exists (k : int[0,3]) xs[k]' == 0"}, {}},
        TypingCase{"sumIntegers", "sum (k : int[0,3]) a[k]", INT, {}, {}},
        TypingCase{"sumClocks", "sum (k : int[0,3]) xs[k]", DOUBLE_VALUE, {}, {}},
        TypingCase{"sumChannels", "sum (k : int[0,3]) c", UNKNOWN,
                   {"$Integer_expected @ c", "$Type_error @ sum (k : int[0,3]) c"}, {}},
        TypingCase{"forallChannels", "forall (k : int[0,3]) c", UNKNOWN,
                   {"$Boolean_expected @ c", "$Type_error @ forall (k : int[0,3]) c"}, {}},
        TypingCase{"scalarBinder", "forall (k : S) sa[k] > 0", BOOL, {}, {}},
        TypingCase{"sideEffect", "forall (k : int[0,3]) a[k]++ > 0", BOOL,
                   {"$Expression_must_be_side-effect_free @ a[k]++ > 0"}, {}},
        TypingCase{"sumWithSideEffect", "sum (k : int[0,3]) (i = k)", INT,
                   {"$Expression_must_be_side-effect_free @ i = k"}, {}},
        TypingCase{"variableBound", "forall (k : int[0,i]) a[k] > 0", BOOL,
                   {"$Must_be_computable_at_compile_time @ i"}, {}}),
    typingName);

// Kept out of the table, whose check() stops at errors raised before the typing. The expected list
// has one entry, so a follow-up such as the $Type_error on the whole binder in existsRates would
// fail the test. Only the messages are compared, without places.
TEST_F(CheckedModel, aBinderOverBooleansKeepsOnlyTheBuildersError)
{
    read(declarations);
    expression("exists (e : bool) e");
    EXPECT_EQ(std::vector<std::string>{"$Quantifier_must_range_over_integer_or_scalar_set"},
              checked::messages(system.getErrors()));
}
