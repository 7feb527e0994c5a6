#include "model/core/system.h"
#include "model/parser/expression_builder.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // A process Q of a template P whose members depend on the template:
    // a scalar set declared in P and a range bounded by P's parameter.
    class ProcessMemberTest : public ::testing::Test
    {
    protected:
        TimedAutomataSystem system;

        void SetUp() override
        {
            SystemBuilder builder(&system);
            ASSERT_EQ(parseModelText("process P(const int n) {\n"
                                     "  typedef scalar[2] S; S s; int[0,n] w;\n"
                                     "  state a; init a;\n"
                                     "}\n"
                                     "Q = P(1);\n"
                                     "system Q;",
                                     &builder, true),
                      0);
            ASSERT_TRUE(system.getErrors().empty());
        }

        expr_t member(const char* text)
        {
            ExpressionBuilder builder(&system);
            EXPECT_EQ(parseTextPart(text, &builder, true, S_EXPRESSION, ""), 0);
            return builder.getFragments()[0];
        }
    };

    TEST_F(ProcessMemberTest, memberTypesAreThoseOfTheProcess)
    {
        // The template's scalar set becomes the process's own.
        std::string scalar = member("Q.s").getType().toString();
        EXPECT_NE(scalar.find("label Q::"), std::string::npos) << scalar;
        EXPECT_EQ(scalar.find("P::"), std::string::npos) << scalar;

        // The parameter is replaced by the process's argument.
        expr_t bounded = member("Q.w");
        EXPECT_EQ(bounded.getKind(), DOT);
        EXPECT_EQ(bounded.getType().toString(), "(range (int) \"0\" \"1\")");

        expr_t location = member("Q.a");
        EXPECT_EQ(location.getKind(), DOT);
        EXPECT_EQ(location.getType().getKind(), BOOL);
        EXPECT_TRUE(system.getErrors().empty());
    }

    TEST_F(ProcessMemberTest, missingMemberLeavesTheProcess)
    {
        expr_t e = member("Q.zz");
        EXPECT_EQ(e.getKind(), IDENTIFIER);
        ASSERT_EQ(system.getErrors().size(), 1u);
        EXPECT_EQ(system.getErrors()[0].message, "Q $has_no_member_named zz");
    }
}
