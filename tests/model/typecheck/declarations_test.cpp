/*
 * Judges declared types by two routes. Source snippets go through the CheckedModel fixture, which
 * turns diagnostics into "message @ slice" strings, while HandBuilt assembles types in memory and
 * reports raw positions instead, having no text to slice. In both, the TimedAutomataSystem
 * collects the diagnostics and the test reads them back after the check. Expected lists are
 * compared whole and in order, so an extra, missing or reordered diagnostic fails a test.
 */
#include "checked_model.h"

#include <memory>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Completes a row's declarations into a full model: one process with a single initial
    // location, started by the system line. It comes after the declarations, so their line and
    // column numbers are not shifted.
    const char* const tail = "process P() { state l; init l; }\nsystem P;\n";

    // One row of the table: a snippet and what reading it must report.
    struct DeclarationCase
    {
        // Becomes part of the test's name, so it must be unique in the table and hold only
        // letters, digits and underscores.
        const char* name;
        const char* declarations;
        // In the order of reporting; an empty list demands that the declarations draw no error.
        std::vector<std::string> errors;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // DeclarationCase; without it a failing row would be shown as raw bytes.
    void PrintTo(const DeclarationCase& c, std::ostream* out)
    {
        *out << c.declarations;
    }

    // GoogleTest constructs a new fixture for each row, so no row sees the declarations or errors
    // of another.
    class Declarations : public CheckedModel, public ::testing::WithParamInterface<DeclarationCase>
    {
    };

    // Names a row after its own label instead of GoogleTest's default index, so inserting a row
    // does not rename the others.
    std::string declarationName(const ::testing::TestParamInfo<DeclarationCase>& info)
    {
        return info.param.name;
    }
}

// Errors are compared with the slices they point at. In "int x; const int N = x;" the initialiser
// is at columns 21 to 22, which gives "x"; a report spanning the whole declaration would fail.
TEST_P(Declarations, reportEachFaultOfTheDeclaredTypeAndInitialiser)
{
    // Concatenation starts from a std::string because two char pointers cannot be added.
    std::string text = std::string(GetParam().declarations) + "\n" + tail;
    readAll(text);
    EXPECT_EQ(GetParam().errors, errors());
}

// Rows also fix how faults combine. A bool variable as bound breaks two rules and draws two errors
// at the same place, whereas k+1 on a channel draws only its type error, with no further complaint
// about the bound. An array size is reported with its brackets, "[n]".
INSTANTIATE_TEST_SUITE_P(
    Table, Declarations,
    ::testing::Values(
        DeclarationCase{"constantFromVariable", "int x; const int N = x;",
                        {"$Must_be_computable_at_compile_time @ x"}},
        DeclarationCase{"constantFromConstant", "const int M = 2; const int N = M * 3; int a[N];", {}},
        DeclarationCase{"variableFromVariable", "int x = 1; int y = x;",
                        {"$Must_be_computable_at_compile_time @ x"}},
        DeclarationCase{"booleanBound", "int[0,true] z;", {"$Integer_expected @ true"}},
        DeclarationCase{"variableBound", "int v; int[0,v] z;",
                        {"$Must_be_computable_at_compile_time @ v"}},
        DeclarationCase{"booleanVariableBound", "bool v; int[0,v] z;",
                        {"$Integer_expected @ v", "$Must_be_computable_at_compile_time @ v"}},
        DeclarationCase{"failedBound", "chan k; int[0,k+1] z;", {"$Type_error @ k+1"}},
        DeclarationCase{"arraySizeFromVariable", "int n; int a[n];",
                        {"$Must_be_computable_at_compile_time @ [n]"}},
        // committed is no type prefix of the grammar: see HandBuilt.
        DeclarationCase{"prefixes", "urgent int a; broadcast int d; urgent chan u;",
                        {"$Prefix_urgent_only_allowed_for_locations_and_channels @ urgent int",
                         "$Prefix_broadcast_only_allowed_for_channels @ broadcast int"}},
        DeclarationCase{"channelPrefixesFit", "broadcast chan b; urgent broadcast chan ub;", {}},
        DeclarationCase{"constAndMetaFit", "const int c = 1; meta int m; const bool f = true; "
                        "const struct { int a; bool b; } r = {1, true};", {}},
        DeclarationCase{"metaChannel", "meta chan k;",
                        {"$This_type_cannot_be_declared_const_or_meta @ meta chan"}}),
    declarationName);

// The error reaches the client; standard error, which a client may never
// read, gets nothing.
TEST_F(CheckedModel, aNonComputableInitialiserIsReportedAndNotWrittenToStandardError)
{
    ::testing::internal::CaptureStderr();
    // The capture must already be running here, and it is collected before the expectations, so
    // that it covers the read and nothing else.
    readAll(std::string("int x; const int N = x;\n") + tail);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ("", written);
    EXPECT_EQ(std::vector<std::string>{"$Must_be_computable_at_compile_time @ x"}, errors());
}

namespace
{
    // A system built by hand, for types that the builders refuse before
    // the checker could see them.
    class HandBuilt : public ::testing::Test
    {
    protected:
        // Shared by the helpers and the tests: checkers are given its address and their reports
        // are read back from it.
        TimedAutomataSystem system;

        // Formats each error as "message start-end", for example "$Invalid_array_size 5-9". Tests
        // give the nodes distinct positions so that the numbers identify the node blamed.
        std::vector<std::string> errorsWithPositions() const
        {
            std::vector<std::string> all;
            for (const auto& d : system.getErrors())
                all.push_back(d.message + " " + std::to_string(d.startPosition) + "-" +
                              std::to_string(d.endPosition));
            return all;
        }

        // Walks the whole system with a fresh checker, so whatever is to be judged must have been
        // added to the system before this call.
        void check()
        {
            TypeChecker checker(&system);
            system.accept(checker);
        }

        // Builds an int bounded by two constants. The default position 1-2 appears in no expected
        // list, so a report against such a range stands out.
        static type_t range(int32_t low, int32_t high, position_t at = position_t(1, 2))
        {
            return type_t::createRange(type_t::createPrimitive(INT, at), expr_t::createConstant(low),
                                       expr_t::createConstant(high), at);
        }
    };
}

// Only the middle field is at fault. The record spans 1-30 and the clock field 10-15, so the
// expected numbers show that the field is blamed and not the record around it.
TEST_F(HandBuilt, aRecordFieldThatNoInitialiserCanSetIsReportedAtTheField)
{
    type_t clockField = type_t::createPrimitive(CLOCK, position_t(10, 15));
    type_t record = type_t::createRecord({range(0, 3), clockField, type_t::createPrimitive(BOOL)},
                                         {"a", "k", "b"}, position_t(1, 30));
    // The empty expression means that the variable has no initialiser.
    system.addVariable(system.getGlobals(), record, "r", expr_t());
    check();
    EXPECT_EQ(std::vector<std::string>{"$This_type_cannot_be_declared_const_or_meta 10-15"},
              errorsWithPositions());
}

TEST_F(HandBuilt, committedChannelsAndReferencesToDoubles)
{
    type_t committed = type_t::createPrefix(type_t::createPrimitive(CHANNEL), COMMITTED, position_t(3, 4));
    type_t committedLocation =
        type_t::createPrefix(type_t::createPrimitive(LOCATION), COMMITTED, position_t(5, 6));
    type_t refDouble = type_t::createPrefix(type_t::createPrimitive(DOUBLE), REF, position_t(7, 8));
    // One checker serves all the calls, and its errors pile up in the system in call order, which
    // is the order of the expected list.
    TypeChecker checker(&system);
    checker.checkDeclaredType(committed, false);
    // A committed location is legal, so position 5-6 must not turn up below.
    checker.checkDeclaredType(committedLocation, false);
    checker.checkDeclaredType(refDouble, false);
    // References to these five kinds are allowed; a report on one of them would lengthen the list
    // compared below.
    for (node_kind_t fine : {INT, BOOL, CLOCK, CHANNEL, RECORD})
        checker.checkDeclaredType(type_t::createPrefix(type_t::createPrimitive(fine), REF), false);
    EXPECT_EQ((std::vector<std::string>{"$Prefix_committed_only_allowed_for_locations 3-4",
                                        "$Reference_to_this_type_not_allowed 7-8"}),
              errorsWithPositions());
}

TEST_F(HandBuilt, arraySizesMustBeRangesAndElementsAreStillChecked)
{
    // The fault lies in the element, a constant clock, and is placed at the clock's own position,
    // since the prefix is given none.
    type_t element = type_t::createPrefix(type_t::createPrimitive(CLOCK, position_t(20, 21)), CONSTANT);
    // The size is a plain INT without bounds. The error is expected at the array's 5-9, and the
    // element's error at 20-21 must still follow it.
    type_t unranged = type_t::createArray(element, type_t::createPrimitive(INT), position_t(5, 9));
    // The well-formed counterpart: a size of 0 to 3 draws nothing, so 30-39 is absent from the
    // list.
    type_t ranged = type_t::createArray(type_t::createPrimitive(INT), range(0, 3), position_t(30, 39));
    type_t overClock = type_t::createRange(type_t::createPrimitive(CLOCK), expr_t::createConstant(0),
                                           expr_t::createConstant(1), position_t(40, 49));
    TypeChecker checker(&system);
    checker.checkDeclaredType(unranged, false);
    checker.checkDeclaredType(ranged, false);
    checker.checkDeclaredType(overClock, false);
    EXPECT_EQ((std::vector<std::string>{"$Invalid_array_size 5-9",
                                        "$This_type_cannot_be_declared_const_or_meta 20-21",
                                        "$Range_over_this_type_not_allowed 40-49"}),
              errorsWithPositions());
}

TEST_F(HandBuilt, iterationsRunOverRangesAndScalarSetsAndVisitTheirBody)
{
    // A loop bound and the errors expected for the bound alone; the error of the loop body is
    // appended later.
    struct Case
    {
        type_t bound;
        std::vector<std::string> errors;
    };
    // In the second row the prefix covers 3-5 and the int inside it 4-5, so the expected 3-5 shows
    // that the outer type is the one blamed.
    const Case cases[] = {
        {range(0, 3), {}},
        {type_t::createPrefix(type_t::createPrimitive(INT, position_t(4, 5)), CONSTANT, position_t(3, 5)),
         {"$Range_expected 3-5"}},
        {type_t::createPrimitive(CLOCK, position_t(6, 7)), {"$Scalar_set_or_integer_expected 6-7"}},
    };
    for (const Case& c : cases)
    {
        // The system outlives each round, so errors of the previous row would otherwise be counted
        // again.
        system.clearErrors();
        scope_t scope = scope_t::create();
        sym_t bound = scope.addSymbol("k", c.bound);
        // The body is a loop over an unranged type: its report shows the
        // body was visited.
        sym_t inner = scope.addSymbol("j", type_t::createPrimitive(BOOL, position_t(8, 9)));
        // The outer loop takes ownership of the inner one through the unique_ptr, and the inner
        // one holds an empty statement.
        IterationStatement loop(bound, scope,
                                std::make_unique<IterationStatement>(inner, scope,
                                                                     std::make_unique<EmptyStatement>()));
        TypeChecker checker(&system);
        EXPECT_EQ(0, loop.accept(checker));
        std::vector<std::string> expected = c.errors;
        // The bound is reported before the body. The row with range 0 to 3 therefore expects this
        // one error, and the other two rows expect two.
        expected.push_back("$Scalar_set_or_integer_expected 8-9");
        EXPECT_EQ(expected, errorsWithPositions());
    }
}

// A and B have unbounded parameters and account for the two identical messages. C's parameter is
// bounded but sizes an array, which draws the last message. D and E show the accepted forms, a
// bounded integer and a scalar, and add nothing. The compile-time error comes first in the list,
// ahead of the errors about parameters.
TEST_F(CheckedModel, freeProcessParametersMustBeBoundedAndMustNotSizeArrays)
{
    readAll("process A(const int k) { state l; init l; }\n"
            "process B(int &k) { state l; init l; }\n"
            "process C(int[0,3] k) { int a[k + 1]; state l; init l; }\n"
            "process D(int[0,3] k) { state l; init l; }\n"
            "typedef scalar[2] S;\n"
            "process E(S s) { state l; init l; }\n"
            "system A, B, C, D, E;\n");
    // C's array size reads a parameter that no instance binds.
    EXPECT_EQ((std::vector<std::string>{
                  "$Must_be_computable_at_compile_time",
                  "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar",
                  "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar",
                  "$Free_process_parameters_must_not_be_used_directly_or_indirectly_in_an_array_"
                  "declaration_or_select_expression"}),
              checked::messages(system.getErrors()));
}
