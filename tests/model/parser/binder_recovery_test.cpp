/*
 * Parses declaration texts whose binder bodies contain a syntax error and compares the whole list
 * of errors, with positions, that the system has stored. A table supplies the texts; one
 * parameterized test sends each through the fixture's builder and then reads the errors back as
 * text. Each text uses a bound name again after its binder, so the expected unknown identifier
 * error proves that the name has left the scope.
 */
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "built_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZEPH;

// A syntax error inside the body of forall, exists or sum throws the binder
// away before its end; its bound name must go with it.
namespace
{
    struct RecoveryCase
    {
        const char* name;
        const char* text;
        std::vector<std::string> errors;
    };

    void PrintTo(const RecoveryCase& c, std::ostream* out)
    {
        *out << c.text;
    }

    class BinderRecovery : public BuiltSystem, public ::testing::WithParamInterface<RecoveryCase>
    {
    };

    // GoogleTest accepts only letters, digits and underscores here and needs each name to be
    // unique, so the texts themselves cannot serve.
    std::string caseName(const ::testing::TestParamInfo<RecoveryCase>& info)
    {
        return info.param.name;
    }

    TEST_P(BinderRecovery, theBoundNameEndsWithTheBrokenBinder)
    {
        const RecoveryCase& c = GetParam();
        // Recovery counts as success: 0 is expected although each text reports errors.
        int result = -1;
        ASSERT_NO_THROW(result = parseTextPart(c.text, &builder, true, S_DECLARATION, ""));
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.errors, located());
    }

    // Columns count from 0 and the end is exclusive: in the first text the stray ';' is character
    // 44, so its range is 44 to 45.
    INSTANTIATE_TEST_SUITE_P(
        Table, BinderRecovery,
        ::testing::Values(
            RecoveryCase{"globalDeclaration", "int a[3]; int s = sum (i : int[0,2]) a[i] + ; int t = i;",
                         {"$syntax_error: $unexpected ';' at line 1 column 44 to line 1 column 45",
                          "$Unknown_identifier: i at line 1 column 54 to line 1 column 55"}},
            RecoveryCase{"nestedBinders",
                         "int a[3]; int s = sum (i : int[0,2]) sum (j : int[0,2]) a[i] + ; int t = i + j;",
                         {"$syntax_error: $unexpected ';' at line 1 column 63 to line 1 column 64",
                          "$Unknown_identifier: i at line 1 column 73 to line 1 column 74",
                          "$Unknown_identifier: j at line 1 column 77 to line 1 column 78"}},
            RecoveryCase{"statement", "int g; void f() { g = forall (k : int[0,2]) k > ; g = k; }",
                         {"$syntax_error: $unexpected ';' at line 1 column 48 to line 1 column 49",
                          "$Unknown_identifier: k at line 1 column 54 to line 1 column 55"}},
            // The error is caught inside the body: the binder goes on and
            // ends as usual.
            RecoveryCase{"recoveredInsideTheBody",
                         "int a[3]; bool s = exists (i : int[0,2]) a[ + ] > i; int t = i;",
                         {"$syntax_error: $unexpected ']' at line 1 column 46 to line 1 column 47",
                          "$Unknown_identifier: i at line 1 column 61 to line 1 column 62"}}),
        caseName);
}
