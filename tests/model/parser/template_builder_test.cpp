/*
 * Parses small whole models through a SystemBuilder into a TimedAutomataSystem and then looks at
 * the system itself, not at the calls of the parser. The fixture holds one fresh system and
 * builder per test, and each test parses once and reads the messages, templates and global frame
 * that this parse left. Name clashes and conflicting marks surface as messages while the parse
 * still returns 0, so the tests check the return value and the messages separately.
 */
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZEPH;

// What templates, locations and instances become in the system, beside the
// messages: the marks of locations, where local names are seen, and what a
// duplicate name still creates.
namespace
{
    class TemplateBuilder : public ::testing::Test
    {
    protected:
        TimedAutomataSystem system;
        // Takes the address of system, so system has to be declared first: members are built in
        // this order and destroyed in reverse.
        SystemBuilder builder{&system};

        int model(const char* text)
        {
            return parseModelText(text, &builder, true);
        }

        std::vector<std::string> messages() const
        {
            std::vector<std::string> all;
            for (const auto& d : system.getErrors())
                all.push_back(d.message);
            return all;
        }

        // Returns null for an unknown name, so callers assert on the result before they go through
        // it.
        automaton_t* templ(const std::string& name)
        {
            for (automaton_t& t : system.getTemplates())
                if (t.uid.getName() == name)
                    return &t;
            return nullptr;
        }
    };

    struct MarkCase
    {
        const char* marks;
        std::vector<std::string> errors;
        std::vector<node_kind_t> layers;
    };

    class LocationMarkTest : public TemplateBuilder,
                             public ::testing::WithParamInterface<MarkCase>
    {
    };

    // The marks are prefixes on the location's type, outermost first.
    TEST_P(LocationMarkTest, firstMarkStays)
    {
        const MarkCase& c = GetParam();
        std::string text = std::string("process P() { state s; ") + c.marks + " init s; } system P;";
        ASSERT_EQ(model(text.c_str()), 0);
        EXPECT_EQ(messages(), c.errors);
        ASSERT_NE(templ("P"), nullptr);
        type_t type = templ("P")->locations.at(0).uid.getType();
        std::vector<node_kind_t> layers;
        // Peels off one layer per step through child 0 until LOCATION itself is reached.
        for (; type.getKind() != LOCATION; type = type.getChild(0))
            layers.push_back(type.getKind());
        EXPECT_EQ(layers, c.layers);
    }

    // With conflicting marks the first one wins and the second leaves just a message. Repeating
    // the same mark is no conflict, but it wraps the type a second time.
    INSTANTIATE_TEST_SUITE_P(
        Marks, LocationMarkTest,
        ::testing::Values(
            MarkCase{"", {}, {}},
            MarkCase{"commit s;", {}, {COMMITTED}},
            MarkCase{"urgent s;", {}, {URGENT}},
            MarkCase{"commit s; urgent s;",
                     {"$States_cannot_be_committed_and_urgent_at_the_same_time"},
                     {COMMITTED}},
            MarkCase{"urgent s; commit s;",
                     {"$States_cannot_be_committed_and_urgent_at_the_same_time"},
                     {URGENT}},
            MarkCase{"commit s; commit s;", {}, {COMMITTED, COMMITTED}}),
        korven_test::namedBy(&MarkCase::marks));

    TEST_F(TemplateBuilder, localNamesStayInTheirTemplate)
    {
        ASSERT_EQ(model("process P() { int v; state s; init s; } "
                        "process Q() { state s; init s; trans s -> s { guard v > 0; }; } "
                        "system P, Q;"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{"$Unknown_identifier: v"});
        ASSERT_NE(templ("P"), nullptr);
        EXPECT_EQ(templ("P")->variables.size(), 1u);
        // After the parse the builder's own lookup does not find v, although P still holds it
        // among its variables.
        sym_t v;
        EXPECT_FALSE(builder.resolve("v", v));
    }

    TEST_F(TemplateBuilder, duplicateNamesStillCreateTemplatesAndInstances)
    {
        ASSERT_EQ(model("int S; process S() {} process P(int a) {} "
                        "Q = P(1); Q = P(2); system P;"),
                  0);
        EXPECT_EQ(messages(), (std::vector<std::string>{"$Duplicate_definition_of S",
                                                         "$Duplicate_definition_of Q"}));
        EXPECT_NE(templ("S"), nullptr);
        // The second instance is made all the same.
        scope_t globals = system.getGlobals().frame;
        int instances = 0;
        // Walks the whole frame because a lookup by name yields a single symbol, which would hide
        // the second Q.
        for (uint32_t i = 0; i < globals.getSize(); ++i)
            if (globals.getSymbol(i).getName() == "Q" &&
                globals.getSymbol(i).getType().getKind() == INSTANCE)
                ++instances;
        EXPECT_EQ(instances, 2);
    }
}
