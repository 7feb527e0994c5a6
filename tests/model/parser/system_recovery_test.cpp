/*
 * Breaks off instantiations, gantt charts and instance-line names halfway and checks that their
 * parameters and bound names no longer resolve. Instantiations are broken by a syntax error in a
 * parsed model; the other two by calling the builder and leaving out the closing call. Each
 * construct must therefore be cleaned up by whatever comes next, not by its own end.
 */
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "built_system.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ZEPH;

// Instantiations, instance-line names and gantt charts that a syntax error
// leaves begun and never ended must not let their parameters and bound names
// reach what follows.
namespace
{
    class SystemRecovery : public BuiltSystem
    {
    protected:
        // Tells whether the name resolves in the scope the builder is in at this moment.
        bool declared(const char* name)
        {
            sym_t symbol;
            return builder.resolve(name, symbol);
        }

        // Leaves the type int[lower,upper] for the declaration call that must follow. The bounds
        // go in as expressions, lower first.
        void bounded(int32_t lower, int32_t upper)
        {
            builder.exprNar(lower);
            builder.exprNar(upper);
            builder.typeBoundedInt(0);
        }
    };

    struct BrokenInstantiationCase
    {
        const char* text;
        std::vector<std::string> errors;
        size_t processes;
    };

    class BrokenInstantiationTest : public SystemRecovery,
                                    public ::testing::WithParamInterface<BrokenInstantiationCase>
    {
    };

    TEST_P(BrokenInstantiationTest, itsParametersAreGoneAfterIt)
    {
        const BrokenInstantiationCase& c = GetParam();
        ASSERT_EQ(parseModelText(c.text, &builder, true), 0);
        EXPECT_EQ(located(), c.errors);
        EXPECT_EQ(system.getProcesses().size(), c.processes);
    }

    // The broken Q is dropped, but parsing goes on. In the first row R = P(k) reports k as
    // unknown, yet R still counts as a process. In the second, k is no process either. In the
    // third, S must clash with the global "int S", which shows that names are looked up in the
    // global scope again.
    INSTANTIATE_TEST_SUITE_P(
        Instantiations, BrokenInstantiationTest,
        ::testing::Values(
            BrokenInstantiationCase{
                "process P(int a) {} Q(int k) = P(k +); R = P(k); system R;",
                {"$syntax_error: $unexpected ')' at line 1 column 36 to line 1 column 37",
                 "$Unknown_identifier: k at line 1 column 45 to line 1 column 46"},
                1},
            BrokenInstantiationCase{
                "process P(int a) {} Q(int k) = P(k +); system k;",
                {"$syntax_error: $unexpected ')' at line 1 column 36 to line 1 column 37",
                 "$No_such_process: k at line 1 column 46 to line 1 column 47"},
                0},
            // The next template is checked against the global names again.
            BrokenInstantiationCase{
                "int S; process P(int a) {} Q(int k) = P(k +); process S() {} system P;",
                {"$syntax_error: $unexpected ')' at line 1 column 43 to line 1 column 44",
                 "$Duplicate_definition_of S at line 1 column 46 to line 1 column 59"},
                1}),
        korven_test::namedBy(&BrokenInstantiationCase::text));

    // Unfinished pieces are discarded, not stored: G and the first entry of H leave no trace,
    // while H keeps its one finished entry, which has no parameters because j belonged to the
    // dropped one.
    TEST_F(SystemRecovery, ganttChartLeftOpenEndsWhereTheNextBegins)
    {
        builder.ganttDeclStart("G");
        bounded(0, 2);
        builder.ganttDeclSelect("i");
        builder.ganttStart();
        bounded(0, 1);
        builder.ganttEntrySelect("j");
        // Neither the entry nor the chart is ended.
        builder.ganttDeclStart("H");
        EXPECT_FALSE(declared("i"));
        EXPECT_FALSE(declared("j"));

        builder.ganttStart();
        bounded(0, 1);
        builder.ganttEntrySelect("j");
        // Nor is this entry; the next one starts afresh.
        builder.ganttStart();
        EXPECT_FALSE(declared("j"));
        builder.exprTrue();
        builder.exprNar(1);
        builder.ganttEntryEnd();
        builder.ganttDeclEnd();

        EXPECT_FALSE(declared("j"));
        const std::list<ganttrec_t>& charts = system.getGlobals().ganttChart;
        ASSERT_EQ(charts.size(), 1u);
        EXPECT_EQ(charts.front().name, "H");
        ASSERT_EQ(charts.front().mapping.size(), 1u);
        EXPECT_EQ(charts.front().mapping.front().parameters.getSize(), 0u);
        EXPECT_EQ(located(), std::vector<std::string>{});
    }
}

namespace
{
    // Parameters are declared before instanceNameBegin(), which brings them into scope. So n
    // belongs to the second name and must be visible, while m goes away with the first.
    TEST_F(SystemRecovery, instanceLineNameLeftOpenEndsWithItsTextPart)
    {
        bounded(0, 3);
        builder.declParameter("k", false);
        builder.instanceNameBegin("L");
        EXPECT_TRUE(declared("k"));
        // Its argument list is never ended; the next text part starts.
        builder.addPosition(0, 0, 1, "");
        EXPECT_FALSE(declared("k"));

        bounded(0, 3);
        builder.declParameter("m", false);
        builder.instanceNameBegin("L");
        bounded(0, 3);
        builder.declParameter("n", false);
        // Nor does a second name nest in the first one left open.
        builder.instanceNameBegin("L");
        EXPECT_FALSE(declared("m"));
        EXPECT_TRUE(declared("n"));
    }
}
