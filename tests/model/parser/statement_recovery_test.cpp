#include "model/core/statement.h"
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "built_system.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <memory>

#include <sstream>
#include <string>
#include <vector>

using namespace ZEPH;

// Syntax errors inside function bodies leave blocks and loops begun and never
// ended. The builder must neither fail on what follows nor let the names of
// those scopes leak into later statements and functions.
namespace
{
    struct RecoveryCase
    {
        const char* text;
        std::vector<std::string> errors;
    };

    class BodyRecovery : public BuiltSystem
    {
    protected:
        funrec_t& function(const std::string& name)
        {
            for (funrec_t& f : system.getGlobals().functions)
                if (f.uid.getName() == name)
                    return f;
            ADD_FAILURE() << "no function " << name;
            return system.getGlobals().functions.front();
        }
    };

    class BodyRecoveryTest : public BodyRecovery,
                             public ::testing::WithParamInterface<RecoveryCase>
    {
    };

    TEST_P(BodyRecoveryTest, laterNamesResolveAsIfTheBrokenScopesHadEnded)
    {
        const RecoveryCase& c = GetParam();
        int result = -1;
        ASSERT_NO_THROW(result = parseTextPart(c.text, &builder, true, S_DECLARATION, ""));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(located(), c.errors);
    }

    INSTANTIATE_TEST_SUITE_P(
        Bodies, BodyRecoveryTest,
        ::testing::Values(
            // The block inside the loop body never ends: the brace meant for
            // it ends the body, and the loop variable is gone after it.
            RecoveryCase{"int g; void f() { for (i : int[0,3]) { { int x y; } g = i; } "
                         "int h() { return i; }",
                         {"$syntax_error: $unexpected identifier, $expecting ';' $or ',' at line 1 "
                          "column 47 to line 1 column 48",
                          "$Unknown_identifier: i at line 1 column 56 to line 1 column 57",
                          "$Unknown_identifier: i at line 1 column 78 to line 1 column 79"}},
            // The inner loop's header takes the error; the statement after the
            // next ')' becomes the outer loop's body, inside the open block.
            RecoveryCase{"int g; void f() { for (i : int[0,3]) for (j : int[0,2]) { void { } ) "
                         "g = i; g = j; } int h() { return j; }",
                         {"$syntax_error: $unexpected '{' at line 1 column 63 to line 1 column 64",
                          "$Unknown_identifier: j at line 1 column 80 to line 1 column 81",
                          "$Unknown_identifier: j at line 1 column 102 to line 1 column 103"}},
            // The else branch's loop leaves its body block open, so the else
            // statement lands in it and the then statement does not.
            RecoveryCase{"int g; void f() { if (g) g = 1; else while (g) { int x y; } ) g = 2; } "
                         "int h() { return x; }",
                         {"$syntax_error: $unexpected identifier, $expecting ';' $or ',' at line 1 "
                          "column 55 to line 1 column 56",
                          "$Unknown_identifier: x at line 1 column 88 to line 1 column 89"}},
            // The brace meant for the inner block ends the outer one, whose
            // name k must then be gone.
            RecoveryCase{"int g; void f() { { int k; { int x y; } g = k; } int h() { return k; }",
                         {"$syntax_error: $unexpected identifier, $expecting ';' $or ',' at line 1 "
                          "column 35 to line 1 column 36",
                          "$Unknown_identifier: k at line 1 column 44 to line 1 column 45",
                          "$Unknown_identifier: k at line 1 column 66 to line 1 column 67"}}),
        korven_test::namedBy(&RecoveryCase::text));

    TEST_F(BodyRecovery, loopBodyLeftInAnOpenBlockIsStillAttached)
    {
        ASSERT_EQ(parseTextPart("int g; void f() { for (i : int[0,3]) for (j : int[0,2]) "
                                "{ void { } ) g = i; }",
                                &builder, true, S_DECLARATION, ""),
                  0);
        std::vector<std::unique_ptr<Statement>>& body = function("f").body->statements;
        ASSERT_EQ(body.size(), 2u);
        auto* outer = dynamic_cast<IterationStatement*>(body[0].get());
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->symbol.getName(), "i");
        auto* statement = dynamic_cast<ExprStatement*>(outer->body.get());
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(statement->expression.toString(), "g = i");
        // The loop whose header took the error never ends; it keeps an
        // empty body rather than none.
        auto* inner = dynamic_cast<IterationStatement*>(body[1].get());
        ASSERT_NE(inner, nullptr);
        EXPECT_NE(dynamic_cast<EmptyStatement*>(inner->body.get()), nullptr);
    }

    // A document hands a template's texts over one by one; a function that a
    // syntax error left open in the declarations ends with their text, so its
    // names do not reach the labels read after it.
    TEST_F(BodyRecovery, functionLeftOpenEndsWithItsTextPart)
    {
        builder.procBegin("P", true, "", "");
        EXPECT_EQ(parseTextPart("int f(int p) { int x y; } int z;", &builder, true, S_LOCAL_DECL,
                                "decl"),
                  -1);
        EXPECT_EQ(parseTextPart("p + x > 0", &builder, true, S_EXPRESSION, "label"), 0);
        builder.getFragments().pop();
        builder.typeClock();
        builder.declVar("c", false);
        builder.procEnd();
        EXPECT_EQ(located(),
                  (std::vector<std::string>{
                      "$syntax_error: $unexpected identifier, $expecting ';' $or ',' in decl at line 1 "
                      "column 21 to line 1 column 22",
                      "$Unknown_identifier: p in label at line 1 column 0 to line 1 column 1",
                      "$Unknown_identifier: x in label at line 1 column 4 to line 1 column 5"}));
        // The clock declared after it is the template's, not the function's.
        ASSERT_EQ(system.getTemplates().size(), 1u);
        EXPECT_EQ(system.getTemplates().front().variables.size(), 1u);
    }
}
