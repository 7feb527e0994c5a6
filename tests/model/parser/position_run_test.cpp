// Positions are counted per model: a long session that reads many models
// must neither run the counter past its 32 bits nor mix up the texts of two
// models that are alive at once.

#include "built_system.h"
#include "located_errors.h"
#include "model/parser/parser.h"
#include "model/parser/scanner.h"
#include "model/parser/xml_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using ZEPH::PositionTracker;

    class PositionRunTest : public ::testing::Test
    {
    };

    // Thousands of models read by one process add up to more text than 32
    // bits count; where the models read before it ended must not matter to
    // the next one.
    TEST_F(PositionRunTest, modelReadAfterBillionsOfCharactersKeepsItsPositions)
    {
        ZEPH::TimedAutomataSystem before;
        before.noteTextEnd(PositionTracker::limit - 5);
        {
            ZEPH::SystemBuilder builder(&before);
            parseTextPart("int z;\n", &builder, true, ZEPH::S_DECLARATION, "");
        }
        ZEPH::TimedAutomataSystem system;
        ZEPH::SystemBuilder builder(&system);
        EXPECT_EQ(parseTextPart("int a;\nint b = c;\n", &builder, true, ZEPH::S_DECLARATION, ""), 0);
        EXPECT_EQ(locatedErrors(system),
                  std::vector<std::string>{"$Unknown_identifier: c at line 2 column 8 to line 2 column 9"});
    }

    // Another model read in between counts its own text; the queries of
    // the first still continue the first's.
    TEST_F(PositionRunTest, laterPartsOfAModelContinueItsOwnText)
    {
        ZEPH::TimedAutomataSystem first;
        ZEPH::TimedAutomataSystem second;
        {
            ZEPH::SystemBuilder builder(&first);
            ASSERT_EQ(parseTextPart("int a;\n", &builder, true, ZEPH::S_DECLARATION, ""), 0);
        }
        const uint32_t firstEnd = first.getTextEnd();
        {
            ZEPH::SystemBuilder builder(&second);
            ASSERT_EQ(parseTextPart(std::string(1000, '\n').c_str(), &builder, true, ZEPH::S_DECLARATION, ""), 0);
        }
        EXPECT_LT(second.getTextEnd(), 1100u);
        ZEPH::SystemBuilder builder(&first);
        ASSERT_EQ(parseTextPart("\nint d = e;", &builder, true, ZEPH::S_DECLARATION, "/q"), 0);
        EXPECT_EQ(locatedErrors(first), std::vector<std::string>{
                                      "$Unknown_identifier: e in /q at line 2 column 8 to line 2 column 9"});
        EXPECT_GT(first.getTextEnd(), firstEnd);
        EXPECT_LT(first.getTextEnd(), firstEnd + 20);
    }

    // One model with its queries holds at most what signed 32-bit positions
    // reach: past that the text is refused with an error, never a fault.
    TEST_F(PositionRunTest, textPastTheLimitIsRefusedAsAnError)
    {
        ZEPH::TimedAutomataSystem system;
        system.noteTextEnd(PositionTracker::limit - 8);
        ZEPH::SystemBuilder builder(&system);
        parseTextPart("int a; int b;", &builder, true, ZEPH::S_DECLARATION, "");
        ASSERT_FALSE(system.getErrors().empty());
        EXPECT_EQ(system.getErrors().front().message, PositionTracker::tooLong);
        EXPECT_LE(system.getTextEnd(), PositionTracker::limit);
    }

    TEST_F(PositionRunTest, xmlNamePastTheLimitIsRefusedAsAnError)
    {
        ZEPH::TimedAutomataSystem system;
        system.noteTextEnd(PositionTracker::limit - 3);
        ZEPH::SystemBuilder builder(&system);
        const char* document =
            "<nta><template><name>Process</name><location id=\"a\"/><init ref=\"a\"/></template>"
            "<system>system Process;</system></nta>";
        try
        {
            readXmlBuffer(document, &builder, true);
            ADD_FAILURE() << "no error";
        }
        catch (const std::logic_error& e)
        {
            ADD_FAILURE() << "internal fault: " << e.what();
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), PositionTracker::tooLong);
        }
    }
}
