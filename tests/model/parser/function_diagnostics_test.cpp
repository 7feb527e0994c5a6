/*
 * Parses declarations through SystemBuilder into a fresh TimedAutomataSystem and compares the
 * errors the system then holds with the expected texts. An error is streamed to a string that
 * contains both message and position, so one comparison covers the two.
 */
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ZEPH;

// Where the faults of user functions are reported: a missing return at the
// closing brace, a return at the statement, recursion at the call and a
// second definition at the header.
namespace
{
    // An empty errors list states that the declarations are accepted.
    struct FunctionFaultCase
    {
        const char* text;
        // Compared as a whole, so the number and the order of the errors count too.
        std::vector<std::string> errors;
    };

    class FunctionFaultTest : public ::testing::TestWithParam<FunctionFaultCase>
    {
    };

    TEST_P(FunctionFaultTest, isReportedWhereTheFaultIs)
    {
        const FunctionFaultCase& c = GetParam();
        // Declared before the builder, which is given its address and is therefore destroyed
        // first.
        TimedAutomataSystem system;
        SystemBuilder builder(&system);
        // These faults do not make the parse itself fail: it returns 0, and the errors are found
        // in the system afterwards.
        ASSERT_EQ(parseTextPart(c.text, &builder, true, S_DECLARATION, ""), 0);
        std::vector<std::string> all;
        for (const auto& d : system.getErrors())
        {
            std::ostringstream out;
            out << d;
            all.push_back(out.str());
        }
        EXPECT_EQ(all, c.errors);
    }

    // Lines count from 1, columns from 0, and the end column is exclusive. In int f() { } the
    // closing brace is at offset 10, so its range runs from 10 to 11. The recursion case covers f(
    // at columns 9 and 10 of the second line, and the duplicate cases cover type and name, as in
    // void f from 0 to 6.
    INSTANTIATE_TEST_SUITE_P(
        Functions, FunctionFaultTest,
        ::testing::Values(
            FunctionFaultCase{"int f() { }",
                              {"$Return_statement_expected at line 1 column 10 to line 1 column "
                               "11"}},
            FunctionFaultCase{"void g() { return; } int f(int x) { if (x) return 1; }",
                              {"$Return_statement_expected at line 1 column 53 to line 1 column "
                               "54"}},
            FunctionFaultCase{"int f() {\n  return f();\n}",
                              {"$Recursion_is_not_allowed at line 2 column 9 to line 2 column 11"}},
            FunctionFaultCase{"void f() { return 1; }",
                              {"$return_with_a_value_in_function_returning_void at line 1 column "
                               "11 to line 1 column 20"}},
            FunctionFaultCase{"int f() { return; }",
                              {"$return_with_no_value_in_function_returning_non-void at line 1 "
                               "column 10 to line 1 column 17"}},
            FunctionFaultCase{"void f() { }\nvoid f() { }",
                              {"$Duplicate_definition_of f at line 2 column 0 to line 2 column 6"}},
            FunctionFaultCase{"int f; bool f() { return true; }",
                              {"$Duplicate_definition_of f at line 1 column 7 to line 1 column "
                               "13"}},
            // A function of a template is checked against the template's
            // own names, not against the global ones.
            FunctionFaultCase{"int f; process P() { void f() { } state s; init s; }", {}},
            FunctionFaultCase{"process P() { int f; void f() { } state s; init s; }",
                              {"$Duplicate_definition_of f at line 1 column 21 to line 1 column "
                               "27"}}),
        korven_test::namedBy(&FunctionFaultCase::text));
}
