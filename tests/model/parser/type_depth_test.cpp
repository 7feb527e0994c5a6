#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"
#include "tests/model/parser/located_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace ZEPH;

// Chains of type declarations, each built on the one before, deeper than the
// builder's bound on the nesting of types: the builder refuses the first type
// beyond its bound with one positioned error, and everything after it, down
// to the release of the system, survives.
namespace
{
    // Each step adds at least one level, so a third of the chain already
    // passes the bound.
    constexpr int levels = 3 * int(ExpressionBuilder::maxTypeDepth) + 3;

    // A short name for step i of a chain ("T" and letters, no keyword).
    std::string name(int i)
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string text = "T";
        do
        {
            text += letters[i % 52];
            i /= 52;
        } while (i > 0);
        return text;
    }

    struct ChainCase
    {
        const char* title;
        // The declaration of step i over step i - 1 ("int" for i = 0).
        std::string (*step)(const std::string& previous, const std::string& current);
    };

    std::string typedefStep(const std::string& previous, const std::string& current)
    {
        return "typedef " + previous + " " + current + ";\n";
    }

    std::string arrayStep(const std::string& previous, const std::string& current)
    {
        return "typedef " + previous + " " + current + "[1];\n";
    }

    std::string recordStep(const std::string& previous, const std::string& current)
    {
        return "typedef struct{" + previous + " f;}" + current + ";\n";
    }

    // The lines of a chain of n steps, then a variable of the last type.
    std::vector<std::string> chain(const ChainCase& c, int n)
    {
        std::vector<std::string> lines;
        lines.reserve(n + 1);
        for (int i = 0; i < n; ++i)
            lines.push_back(c.step(i == 0 ? "int" : name(i - 1), name(i)));
        lines.push_back(name(n - 1) + " z;\n");
        return lines;
    }

    std::string join(const std::vector<std::string>& lines, size_t from, size_t to)
    {
        std::string text;
        for (size_t i = from; i < to; ++i)
            text += lines[i];
        return text;
    }

    class TypeDepthTest : public ::testing::TestWithParam<ChainCase>
    {
    protected:
        std::vector<std::string> errors(const TimedAutomataSystem& system) const
        {
            return locatedErrors(system);
        }

        // Parses the text as one declaration part and returns its errors.
        std::vector<std::string> parseText(const std::string& text, TimedAutomataSystem& system)
        {
            SystemBuilder builder(&system);
            parseTextPart(text.c_str(), &builder, true, S_DECLARATION, "");
            return errors(system);
        }

        // The line of a "$Type_is_nested_too_deeply" error.
        static int lineOf(const std::string& error)
        {
            std::string prefix = "$Type_is_nested_too_deeply at line ";
            EXPECT_EQ(error.compare(0, prefix.size(), prefix), 0) << error;
            return std::stoi(error.substr(prefix.size()));
        }
    };

    TEST_P(TypeDepthTest, aDeepChainInTextIsRefusedOnceAtItsFirstStepTooDeep)
    {
        std::vector<std::string> lines = chain(GetParam(), levels);
        std::vector<std::string> found;
        {
            TimedAutomataSystem system;
            found = parseText(join(lines, 0, lines.size()), system);
        }
        ASSERT_EQ(found.size(), 1u) << found.at(0);
        int line = lineOf(found[0]);
        // Every step adds at least one level.
        EXPECT_GT(line, 1);
        EXPECT_LE(line, int(ExpressionBuilder::maxTypeDepth) + 1);
        // The chain one line shorter is within the bound (its variable takes
        // the place of the step that went too deep).
        std::vector<std::string> within = chain(GetParam(), line - 2);
        TimedAutomataSystem system;
        EXPECT_EQ(parseText(join(within, 0, within.size()), system), std::vector<std::string>{});
        // The deepest type allowed can still be walked and printed.
        sym_t z;
        ASSERT_TRUE(system.getGlobals().frame.resolve("z", z));
        EXPECT_LE(z.getType().getDepth(), ExpressionBuilder::maxTypeDepth);
        EXPECT_GT(z.getType().toString().size(), 2 * size_t(line));
        EXPECT_FALSE(z.getType().isConstant());
    }

    // The chain runs on through the two other parts that declare globals:
    // the first third goes too deep, the rest builds on it.
    TEST_P(TypeDepthTest, aDeepChainAcrossXmlDeclarationsIsRefusedOnce)
    {
        std::vector<std::string> steps = chain(GetParam(), levels);
        const std::string variable = steps.back();
        steps.pop_back();
        const size_t third = steps.size() / 3;
        std::string document =
            "<nta><declaration>" + join(steps, 0, third) +
            "</declaration><template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
            "</template><instantiation>" +
            join(steps, third, 2 * third) + "</instantiation><system>" +
            join(steps, 2 * third, steps.size()) + variable + "system P;</system></nta>";
        TimedAutomataSystem system;
        {
            SystemBuilder builder(&system);
            ASSERT_EQ(readXmlBuffer(document.c_str(), &builder, true), 0);
        }
        std::vector<std::string> found = errors(system);
        ASSERT_EQ(found.size(), 1u) << found.at(0);
        std::string prefix = "$Type_is_nested_too_deeply in /nta/declaration at line ";
        EXPECT_EQ(found[0].compare(0, prefix.size(), prefix), 0) << found[0];
    }

    INSTANTIATE_TEST_SUITE_P(
        Chains, TypeDepthTest,
        ::testing::Values(ChainCase{"typedefs", typedefStep}, ChainCase{"arrays", arrayStep},
                          ChainCase{"records", recordStep}),
        [](const auto& info) { return std::string(info.param.title); });
}
