/*
 * Parses declarations through a SystemBuilder and checks the types that the variables end up with.
 * A type is a chain of layers, and shape writes that chain as one string with the outermost layer
 * first, so a test can compare a whole type at once. The fixture finds templates and variables by
 * name after the parse. A second group of tests looks at the set of names that a template records
 * in typeDependencies.
 */
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace ZEPH;

// The layers of the types that declarations build: prefixes, the default
// range of a plain int, scalar sets with their labels, and named types.
namespace
{
    // Recurses through child 0, the type that a layer wraps. A kind without a case becomes a
    // question mark, so an unexpected layer shows up as a mismatch in the comparison.
    std::string shape(const type_t& type)
    {
        switch (type.getKind())
        {
        case INT:
            return "INT";
        case BOOL:
            return "BOOL";
        case CHANNEL:
            return "CHANNEL";
        case CLOCK:
            return "CLOCK";
        case SCALAR:
            return "SCALAR";
        case CONSTANT:
            return "CONSTANT(" + shape(type.getChild(0)) + ")";
        case URGENT:
            return "URGENT(" + shape(type.getChild(0)) + ")";
        case BROADCAST:
            return "BROADCAST(" + shape(type.getChild(0)) + ")";
        case META:
            return "META(" + shape(type.getChild(0)) + ")";
        case LABEL:
            return "LABEL<" + type.getLabel(0) + ">(" + shape(type.getChild(0)) + ")";
        case RANGE:
        {
            // The bounds are expressions and are printed unevaluated: scalar[3] shows its upper
            // bound as 3 - 1, not 2.
            auto bounds = type.getRange();
            return "RANGE(" + shape(type.getChild(0)) + ", " + bounds.first.toString() + ", " +
                   bounds.second.toString() + ")";
        }
        default:
            return "?";
        }
    }

    class TypeOperations : public ::testing::Test
    {
    protected:
        TimedAutomataSystem system;
        SystemBuilder builder{&system};

        int declare(const char* text)
        {
            return parseTextPart(text, &builder, true, S_DECLARATION, "");
        }

        std::vector<std::string> messages() const
        {
            std::vector<std::string> all;
            for (const auto& d : system.getErrors())
                all.push_back(d.message);
            return all;
        }

        // ADD_FAILURE marks the test as failed without leaving the function, so a reference still
        // has to be returned. The first template serves for that, which needs at least one
        // template in the system.
        automaton_t& templ(const std::string& name)
        {
            for (automaton_t& t : system.getTemplates())
                if (t.uid.getName() == name)
                    return t;
            ADD_FAILURE() << "no template " << name;
            return system.getTemplates().front();
        }

        // Takes the declarations to search, so it serves the globals and a template alike. An
        // unknown name fails the test and yields a default type.
        static type_t variable(declarations_t& declarations, const std::string& name)
        {
            for (const varrec_t& v : declarations.variables)
                if (v.uid.getName() == name)
                    return v.uid.getType();
            ADD_FAILURE() << "no variable " << name;
            return type_t();
        }

        // Reduces symbols to their names, so two different symbols of the same name count as one.
        static std::set<std::string> names(const std::set<sym_t>& symbols)
        {
            std::set<std::string> all;
            for (const sym_t& s : symbols)
                all.insert(s.getName());
            return all;
        }
    };

    struct LayerCase
    {
        const char* declaration;
        const char* name;
        const char* shape;
    };

    // TypeOperations already derives from ::testing::Test, so the parameter comes in through
    // WithParamInterface; TestWithParam would bring in a second Test base.
    class TypeLayerTest : public TypeOperations, public ::testing::WithParamInterface<LayerCase>
    {
    };

    TEST_P(TypeLayerTest, buildsTheLayersInOrder)
    {
        const LayerCase& c = GetParam();
        ASSERT_EQ(declare(c.declaration), 0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(shape(variable(system.getGlobals(), c.name)), c.shape);
    }

    // A plain or meta int gets the default range, but a const int stays without one. For urgent
    // broadcast chan the layers stand in the reverse of the written order, with BROADCAST
    // outermost. A typedef leaves a layer with its name, and const goes around that layer.
    INSTANTIATE_TEST_SUITE_P(
        Declarations, TypeLayerTest,
        ::testing::Values(
            LayerCase{"int x;", "x", "RANGE(INT, -32767, 32767)"},
            LayerCase{"const int x = 1;", "x", "CONSTANT(INT)"},
            LayerCase{"meta int x;", "x", "META(RANGE(INT, -32767, 32767))"},
            LayerCase{"const bool b = true;", "b", "CONSTANT(BOOL)"},
            LayerCase{"int[0,5] r;", "r", "RANGE(INT, 0, 5)"},
            LayerCase{"urgent chan c;", "c", "URGENT(CHANNEL)"},
            LayerCase{"broadcast chan c;", "c", "BROADCAST(CHANNEL)"},
            LayerCase{"urgent broadcast chan c;", "c", "BROADCAST(URGENT(CHANNEL))"},
            LayerCase{"clock x;", "x", "CLOCK"},
            LayerCase{"scalar[3] s;", "s", "LABEL<#scalarset0>(RANGE(SCALAR, 0, 3 - 1))"},
            LayerCase{"typedef int[0,3] T; T t;", "t", "LABEL<T>(RANGE(INT, 0, 3))"},
            LayerCase{"typedef int[0,3] T; const T t = 1;", "t",
                      "CONSTANT(LABEL<T>(RANGE(INT, 0, 3)))"}),
        korven_test::namedBy(&LayerCase::declaration));

    // One counter runs through the globals and both templates: a takes 0, b takes 1, c takes 2. A
    // set declared in a template gets a further label with the template's name outside the
    // numbered one, which the global a lacks.
    TEST_F(TypeOperations, scalarSetsAreNumberedPerBuilderAndLabelledPerTemplate)
    {
        ASSERT_EQ(declare("scalar[3] a; process P() { scalar[2] b; state s; init s; } "
                          "process Q() { scalar[2] c; state s; init s; }"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(shape(variable(system.getGlobals(), "a")),
                  "LABEL<#scalarset0>(RANGE(SCALAR, 0, 3 - 1))");
        EXPECT_EQ(shape(variable(templ("P"), "b")),
                  "LABEL<P::>(LABEL<#scalarset1>(RANGE(SCALAR, 0, 2 - 1)))");
        EXPECT_EQ(shape(variable(templ("Q"), "c")),
                  "LABEL<Q::>(LABEL<#scalarset2>(RANGE(SCALAR, 0, 2 - 1)))");
    }

    struct DependencyCase
    {
        const char* text;
        std::set<std::string> dependencies;
    };

    class TypeDependencyTest : public TypeOperations,
                               public ::testing::WithParamInterface<DependencyCase>
    {
    };

    // A template records the names its sizes and index ranges read, and what
    // the initialisers of those names read in turn.
    TEST_P(TypeDependencyTest, templateRecordsWhatItsSizesRead)
    {
        const DependencyCase& c = GetParam();
        ASSERT_EQ(declare(c.text), 0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(names(templ("P").typeDependencies), c.dependencies);
    }

    // In the first case the size of s reads N, and N's initialiser M + 1 reads M, so both are
    // recorded. The third case reaches M through an index range and K through M's initialiser. The
    // template's own parameter n counts as well.
    INSTANTIATE_TEST_SUITE_P(
        Templates, TypeDependencyTest,
        ::testing::Values(
            DependencyCase{"const int M = 2; const int N = M + 1; "
                           "process P() { scalar[N] s; state l; init l; }",
                           {"M", "N"}},
            DependencyCase{"const int M = 2; const int N = M; "
                           "process P() { int a[N]; state l; init l; }",
                           {"M", "N"}},
            DependencyCase{"const int K = 1; const int M = K; "
                           "process P() { bool r[int[0,M]]; state l; init l; }",
                           {"K", "M"}},
            DependencyCase{"process P(const int n) { bool a[n]; state l; init l; }", {"n"}},
            // Sizes outside templates and plain variables record nothing.
            DependencyCase{"const int N = 2; scalar[N] g; int h[N]; "
                           "process P() { int v; state l; init l; }",
                           {}}),
        korven_test::namedBy(&DependencyCase::text));
}
