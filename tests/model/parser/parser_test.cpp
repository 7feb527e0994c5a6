/*
 * Runs short texts through parseTextPart into a RecordingBuilder and compares what the parser
 * reported: builder calls in order, error messages and character ranges. Accepted and rejected
 * texts sit in two tables, each driven by one test body, while nesting depth, ranges, positions
 * and exceptions have tests of their own. The number passed before the path picks the part of the
 * grammar that the text is read as, so it belongs to the expectation as much as the text does: an
 * empty text passes with 1 and fails with 9. Apart from the test on successive parts, a builder
 * here takes a single parse, so recorded calls and errors do not carry over.
 */
#include "model/parser/parser.h"
#include "model/parser/scanner.h"
#include "recording_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using Calls = std::vector<std::string>;

    // An accepted text with the complete list of calls it must cause. The text also names the test
    // case, through namedBy below the table.
    struct PartCase
    {
        const char* text;
        int32_t part;
        // Calls come in postfix order, operands before their operator, so the list shows grouping
        // without a tree. For "a - b - c" the first MINUS comes before c, which makes it (a - b) -
        // c; for "a = b = c" both assignments come after c, which makes it a = (b = c).
        Calls calls;
    };

    class CallOrderTest : public ::testing::TestWithParam<PartCase>
    {
    };

    TEST_P(CallOrderTest, reportsTheCallsInOrder)
    {
        const PartCase& c = GetParam();
        RecordingBuilder builder;
        // The part has to be the right one for the text: "x = 1, y = 2" read as 11 ends in
        // procUpdate(), while an expression read as 12 adds no closing call.
        EXPECT_EQ(parseTextPart(c.text, &builder, true, c.part, ""), 0);
        EXPECT_EQ(builder.calls, c.calls);
        // A result of 0 does not prove that the text had no errors, because an error recovered
        // inside brackets gives 0 as well. The empty error list has to be checked separately.
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
    }

    // Operator kinds as the builder receives them: PLUS 0, MINUS 1, MULT 2,
    // AND 10, OR 11, EQ 18, LT 16, NOT 29, ASSIGN 39, RATE 14, UNARY via exprUnary.
    INSTANTIATE_TEST_SUITE_P(
        Expressions, CallOrderTest,
        ::testing::Values(
            PartCase{"f(a, b)", 12,
                     {"exprId(f)", "exprCallBegin()", "exprId(a)", "exprId(b)", "exprCallEnd(2)"}},
            PartCase{"f()", 12, {"exprId(f)", "exprCallBegin()", "exprCallEnd(0)"}},
            PartCase{"a imply b", 12,
                     {"exprId(a)", "exprUnary(NOT)", "exprId(b)", "exprBinary(OR)"}},
            PartCase{"-2147483648", 12, {"exprNar(-2147483648)"}},
            PartCase{"- 2147483648", 12, {"exprNar(-2147483648)"}},
            PartCase{"x - -2147483648", 12,
                     {"exprId(x)", "exprNar(-2147483648)", "exprBinary(MINUS)"}},
            PartCase{"a - b - c", 12,
                     {"exprId(a)", "exprId(b)", "exprBinary(MINUS)", "exprId(c)", "exprBinary(MINUS)"}},
            PartCase{"a = b = c", 12,
                     {"exprId(a)", "exprId(b)", "exprId(c)", "exprAssignment(ASSIGN)",
                      "exprAssignment(ASSIGN)"}},
            PartCase{"c ? a : b ? d : e", 12,
                     {"exprId(c)", "exprId(a)", "exprId(b)", "exprId(d)", "exprId(e)",
                      "exprInlineIf()", "exprInlineIf()"}},
            PartCase{"x = c ? a : b", 12,
                     {"exprId(x)", "exprId(c)", "exprId(a)", "exprId(b)", "exprInlineIf()",
                      "exprAssignment(ASSIGN)"}},
            PartCase{"c ? a : b = x", 12,
                     {"exprId(c)", "exprId(a)", "exprId(b)", "exprId(x)", "exprAssignment(ASSIGN)",
                      "exprInlineIf()"}},
            PartCase{"a + b = c", 12,
                     {"exprId(a)", "exprId(b)", "exprBinary(PLUS)", "exprId(c)",
                      "exprAssignment(ASSIGN)"}},
            PartCase{"a * b + c", 12,
                     {"exprId(a)", "exprId(b)", "exprBinary(MULT)", "exprId(c)", "exprBinary(PLUS)"}},
            PartCase{"a imply b or c", 12,
                     {"exprId(a)", "exprUnary(NOT)", "exprId(b)", "exprBinary(OR)", "exprId(c)",
                      "exprBinary(OR)"}},
            PartCase{"a && b imply c", 12,
                     {"exprId(a)", "exprId(b)", "exprBinary(AND)", "exprUnary(NOT)", "exprId(c)",
                      "exprBinary(OR)"}},
            PartCase{"not a == b", 12,
                     {"exprId(a)", "exprUnary(NOT)", "exprId(b)", "exprBinary(EQ)"}},
            PartCase{"a < b < c", 12,
                     {"exprId(a)", "exprId(b)", "exprBinary(LT)", "exprId(c)", "exprBinary(LT)"}},
            PartCase{"a == b <? c", 12,
                     {"exprId(a)", "exprId(b)", "exprId(c)", "exprBinary(MIN)", "exprBinary(EQ)"}},
            PartCase{"-x[i]", 12, {"exprId(x)", "exprId(i)", "exprArray()", "exprUnary(MINUS)"}},
            PartCase{"-x'", 12, {"exprId(x)", "exprUnary(RATE)", "exprUnary(MINUS)"}},
            PartCase{"++x++", 12, {"exprId(x)", "exprPostIncrement()", "exprPreIncrement()"}},
            PartCase{"+x", 12, {"exprId(x)", "exprUnary(PLUS)"}},
            PartCase{"a.b[c]", 12, {"exprId(a)", "exprDot(b)", "exprId(c)", "exprArray()"}},
            PartCase{"cos(x) + y", 12,
                     {"exprId(x)", "exprBuiltinFunction1(COS)", "exprId(y)", "exprBinary(PLUS)"}},
            PartCase{"x := 1", 12, {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)"}},
            PartCase{"A[i] + E", 12,
                     {"exprId(A)", "exprId(i)", "exprArray()", "exprId(E)", "exprBinary(PLUS)"}},
            PartCase{"forall (i : int) a && b", 12,
                     {"typeInt(0)", "exprForAllBegin(i)", "exprId(a)", "exprId(b)",
                      "exprBinary(AND)", "exprForAllEnd(i)"}},
            PartCase{"x && exists (i : int) a || b", 12,
                     {"exprId(x)", "typeInt(0)", "exprExistsBegin(i)", "exprId(a)", "exprId(b)",
                      "exprBinary(OR)", "exprExistsEnd(i)", "exprBinary(AND)"}},
            PartCase{"sum (i : int[0,3]) a[i] + 1", 12,
                     {"exprNar(0)", "exprNar(3)", "typeBoundedInt(0)", "exprSumBegin(i)",
                      "exprId(a)", "exprId(i)", "exprArray()", "exprNar(1)", "exprBinary(PLUS)",
                      "exprSumEnd(i)"}},
            PartCase{"a, b, c", 13,
                     {"exprId(a)", "exprId(b)", "exprComma()", "exprId(c)", "exprComma()"}},
            PartCase{"x > 1", 9, {"exprId(x)", "exprNar(1)", "exprBinary(GT)", "procGuard()"}},
            PartCase{"x = 1, y = 2", 11,
                     {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "exprId(y)", "exprNar(2)",
                      "exprAssignment(ASSIGN)", "exprComma()", "procUpdate()"}},
            PartCase{"3", 16, {"exprNar(3)", "procProb()"}},
            PartCase{"c!", 10, {"exprId(c)", "procSync(1)"}},
            PartCase{"c", 10, {"exprId(c)", "procSync(2)"}},
            PartCase{"1.5", 12, {"exprDouble(1.5)"}},
            PartCase{"true && false", 12, {"exprTrue()", "exprFalse()", "exprBinary(AND)"}},
            PartCase{"", 1, {}}),
        korven_test::namedBy(&PartCase::text));

    // A text with an error, the result of the parse and the messages in the order they are
    // reported. Calls made before the error are not compared.
    struct ErrorCase
    {
        const char* text;
        int32_t part;
        // This is -1 when the parse is given up and 0 when the parser recovers and reaches the
        // end. "f(1 +) + 2" gives 0, since the error stays between the brackets; "1 +" has nothing
        // to recover at and gives -1.
        int result;
        // One mistake can leave two messages: "x @ y" first reports the unknown symbol and then
        // the syntax error at the same place. Both must be listed, in that order.
        std::vector<std::string> errors;
    };

    class SyntaxErrorTest : public ::testing::TestWithParam<ErrorCase>
    {
    };

    TEST_P(SyntaxErrorTest, reportsTheMessageKey)
    {
        const ErrorCase& c = GetParam();
        RecordingBuilder builder;
        EXPECT_EQ(parseTextPart(c.text, &builder, true, c.part, ""), c.result);
        EXPECT_EQ(builder.errors, c.errors);
    }

    // Several cases pin the edge of the 32-bit range. 2147483648 is accepted only straight after a
    // sign that negates it, as "- 2147483648" in the table above; in "x - 2147483648" the minus is
    // a subtraction, so the number is too large. 2147483649 fits with neither sign and reports
    // $Overflow as well.
    INSTANTIATE_TEST_SUITE_P(
        Parts, SyntaxErrorTest,
        ::testing::Values(
            ErrorCase{"1 +", 12, -1, {"$syntax_error: $unexpected end of text"}},
            ErrorCase{"", 9, -1, {"$syntax_error: $unexpected end of text"}},
            ErrorCase{"x ==", 9, -1, {"$syntax_error: $unexpected end of text"}},
            ErrorCase{"x", 21, -1, {"$syntax_error: $unexpected identifier"}},
            ErrorCase{"x - 2147483648", 12, -1, {"$syntax_error: $unexpected number too large"}},
            ErrorCase{"(2147483648)", 12, 0, {"$syntax_error: $unexpected number too large"}},
            ErrorCase{"x @ y", 12, -1,
                      {"$Unknown_symbol: @", "$syntax_error: $unexpected unknown symbol, $expecting end of text"}},
            ErrorCase{"2147483649", 12, -1, {"$Overflow", "$syntax_error: $unexpected number too large"}},
            // A number in exponent form without a point is a number and a
            // name; the error says what was meant, and only where the two
            // touch.
            ErrorCase{"x <= 1e5", 12, -1,
                      {"$syntax_error: $unexpected identifier, $expecting end of text (1e5 is the number 1 and "
                       "the name e5: a real number has a point, 1.0e5)"}},
            ErrorCase{"x <= 1 e5", 12, -1, {"$syntax_error: $unexpected identifier, $expecting end of text"}},
            ErrorCase{"f(1 +) + 2", 12, 0, {"$syntax_error: $unexpected ')'"}},
            ErrorCase{"LABELS", 12, -1, {"$syntax_error: $unexpected 'LABELS'"}},
            ErrorCase{"a b", 12, -1, {"$syntax_error: $unexpected identifier, $expecting end of text"}},
            // Tokens are named in the user's words, the expected one too.
            ErrorCase{"E<> [] true", 14, -1, {"$syntax_error: $unexpected '[]'"}},
            ErrorCase{"simulate 2147483648 [<=10] {x}", 14, -1,
                      {"$syntax_error: $unexpected number too large"}},
            ErrorCase{"1.5 1", 12, -1, {"$syntax_error: $unexpected number, $expecting end of text"}},
            ErrorCase{"x = = 1", 12, -1, {"$syntax_error: $unexpected '='"}},
            ErrorCase{"- - 1 int", 12, -1, {"$syntax_error: $unexpected 'int', $expecting end of text"}}),
        korven_test::namedBy(&ErrorCase::text));

    // Pins both sides of the limit, so a change that makes the parser take more or fewer levels
    // fails here. Too deep a text must end in an ordinary error and a result of -1.
    TEST(Parser, nestingDepthIsBoundedByTheStack)
    {
        for (int depth : {195, 196})
        {
            // A depth of 2 would give "((1))". The brackets are balanced, so depth is the one
            // thing that can make the text fail.
            std::string text = std::string(depth, '(') + "1" + std::string(depth, ')');
            RecordingBuilder builder;
            int result = parseTextPart(text.c_str(), &builder, true, 12, "");
            if (depth == 195)
            {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(builder.errors.empty());
            }
            else
            {
                EXPECT_EQ(result, -1);
                // The list is compared whole: the depth error must come alone, without a syntax
                // error following it.
                EXPECT_EQ(builder.errors, std::vector<std::string>{"$Expression_is_nested_too_deeply"});
            }
        }
    }

    // No syntax error names a token by the grammar's name for it.
    TEST(Parser, namesEveryTokenInTheUsersWords)
    {
        const std::vector<std::string> texts = zeph_token_texts();
        // Without a lower bound the loop would pass on an empty or shortened list and prove
        // nothing.
        ASSERT_GT(texts.size(), 150u);
        for (const std::string& text : texts)
        {
            // Puts the text into the failure message; the checks below would otherwise not show
            // which token failed.
            SCOPED_TRACE(text);
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find("T_"), std::string::npos);
            // Messages mark their keys with a dollar sign, as in "$unexpected", so a token text
            // holding one would look like another key.
            EXPECT_EQ(text.find('$'), std::string::npos);
            EXPECT_EQ(text.find('"'), std::string::npos);
        }
    }

    // An error raised by the builder during a call is turned into a reported error, and the parse
    // continues as if the call had succeeded. That is why the result is 0 although there is an
    // error.
    TEST(Parser, typeExceptionIsReportedAtTheActionAndParsingGoesOn)
    {
        RecordingBuilder builder;
        // Names in this set make the recording builder raise an error from exprId.
        builder.unknown.insert("y");
        ASSERT_EQ(parseTextPart("y + 1", &builder, true, 12, ""), 0);
        EXPECT_EQ(builder.errors, std::vector<std::string>{"$Unknown_identifier: y"});
        // The refused exprId(y) is recorded too, and the two calls after it show that the rest of
        // the text was still read.
        EXPECT_EQ(builder.calls, (Calls{"exprId(y)", "exprNar(1)", "exprBinary(PLUS)"}));
        // The error covers the identifier alone: one character at the start
        // of the part.
        EXPECT_EQ(builder.errorRanges[0].second - builder.errorRanges[0].first, 1);
        // Entries of callRanges line up with those of calls, so index 0 is the range of exprId(y).
        EXPECT_EQ(builder.errorRanges[0], builder.callRanges[0]);
    }

    TEST(Parser, exceptionTextIsNotReadAsAFormat)
    {
        RecordingBuilder builder;
        builder.unknown.insert("p");
        // The recording builder puts the name into its message.
        std::string name(300, 'p');
        builder.unknown.insert(name);
        ASSERT_EQ(parseTextPart(name.c_str(), &builder, true, 12, ""), 0);
        ASSERT_EQ(builder.errors.size(), 1u);
        // The full message would have 321 characters, 21 for "$Unknown_identifier: " and 300 for
        // the name. It arrives cut to 255, and the parse still succeeds.
        EXPECT_EQ(builder.errors[0].size(), 255u);

        // The second argument must come out unchanged. Read as a format, "%s" and "%n" would both
        // look for arguments that were not passed.
        builder.reportError("%s", "%s%n");
        EXPECT_EQ(builder.errors.back(), "%s%n");
    }

    TEST(Parser, syntaxErrorRangeIsTheOffendingToken)
    {
        RecordingBuilder builder;
        // The parse fails at "cd", but exprId(ab) has been reported by then, which gives the test
        // a start to measure from.
        ASSERT_EQ(parseTextPart("ab cd", &builder, true, 12, ""), -1);
        ASSERT_EQ(builder.errorRanges.size(), 1u);
        // "cd" starts three characters after "ab".
        int32_t abStart = builder.callRanges[0].first;
        // Ranges are half open: "cd" begins at offset 3, has two characters and so ends at 5.
        EXPECT_EQ(builder.errorRanges[0], std::make_pair(abStart + 3, abStart + 5));
    }

    TEST(Parser, rangesOfActions)
    {
        RecordingBuilder builder;
        ASSERT_EQ(parseTextPart("a imply bb", &builder, true, 12, ""), 0);
        // Offsets are taken from the first call, so the test does not depend on the number at
        // which the text starts.
        int32_t base = builder.callRanges[0].first;
        // The negation sits at the left operand, the or-node at the whole text.
        EXPECT_EQ(builder.callRanges[1], std::make_pair(base, base + 1));
        // Index 3 is exprBinary(OR), after exprId(a), the negation and exprId(bb). The text has 10
        // characters, so its range ends at base + 10.
        EXPECT_EQ(builder.callRanges[3], std::make_pair(base, base + 10));
    }

    TEST(Parser, positionsCarryThePathAndLines)
    {
        RecordingBuilder builder;
        ASSERT_EQ(parseTextPart("a +\n b +\r\n c", &builder, true, 12, "/nta/template[1]"), 0);
        // One position is recorded for each of the three lines, the first included.
        ASSERT_EQ(builder.positions.size(), 3u);
        // Cuts one field out of a record separated by colons by dropping the text up to a colon
        // index times. Field 3, the path, takes the whole remainder, so a colon within it would
        // not shorten it.
        auto field = [](const std::string& record, int index) {
            std::string rest = record;
            for (int i = 0; i < index; ++i)
                rest = rest.substr(rest.find(':') + 1);
            return rest.substr(0, index == 3 ? std::string::npos : rest.find(':'));
        };
        EXPECT_EQ(field(builder.positions[0], 1), "0");
        EXPECT_EQ(field(builder.positions[0], 2), "1");
        EXPECT_EQ(field(builder.positions[1], 2), "2");
        EXPECT_EQ(field(builder.positions[2], 2), "3");
        // The third line starts after the 4 characters of "a +\n" and the 6 of " b +\r\n". A
        // carriage return therefore counts as a character, yet "\r\n" is a single line break.
        EXPECT_EQ(field(builder.positions[2], 1), "10");
        for (const auto& record : builder.positions)
            EXPECT_EQ(field(record, 3), "/nta/template[1]");
    }

    // Successive parts read into one builder, as the texts of one document
    // are, are numbered one after the other.
    TEST(Parser, positionsOfSuccessivePartsDoNotOverlap)
    {
        RecordingBuilder builder;
        ASSERT_EQ(parseTextPart("abc", &builder, true, 12, ""), 0);
        ASSERT_EQ(parseTextPart("abc", &builder, true, 12, ""), 0);
        ASSERT_EQ(builder.callRanges.size(), 2u);
        // The comparison is strict: the second text starts beyond the end of the first, so an end
        // position of one is never also a start position of the other.
        EXPECT_GT(builder.callRanges[1].first, builder.callRanges[0].second);
    }

    // Leaves exprId to AbstractBuilder, which refuses it with NotSupportedException. The
    // operations overridden with empty bodies here are accepted silently and cannot be used to
    // provoke that refusal.
    class RefusingBuilder : public ZEPH::AbstractBuilder
    {
    public:
        std::vector<std::string> errors;
        void addPosition(uint32_t, uint32_t, uint32_t, std::string) override {}
        void handleError(std::string message) override { errors.push_back(message); }
        void handleWarning(std::string) override {}
        void exprProbaQuantitative(int32_t, ZEPH::node_kind_t, bool) override {}
        void exprSimulate(int32_t, int32_t, uint32_t, bool, int32_t) override {}
    };

    // Unlike the type error above, this exception is not turned into a reported error: it passes
    // out of parseTextPart to the caller.
    TEST(Parser, unsupportedOperationLeavesTheParse)
    {
        RefusingBuilder builder;
        try
        {
            parseTextPart("x", &builder, true, 12, "");
            // Reached only if the parse returns normally. FAIL leaves the test at once, so the
            // second parse below is then not tried.
            FAIL() << "expected NotSupportedException";
        }
        catch (const ZEPH::NotSupportedException& e)
        {
            EXPECT_STREQ(e.what(), "exprId is not supported");
        }
        // The scanner is usable again afterwards.
        RecordingBuilder next;
        // Input or state left over from the abandoned parse would show up here as a different
        // result or as extra calls.
        EXPECT_EQ(parseTextPart("1", &next, true, 12, ""), 0);
        EXPECT_EQ(next.calls, Calls{"exprNar(1)"});
    }
}
