/*
 * Drives the parser's entry points for text parts, whole models and query files with a
 * RecordingBuilder, which logs the calls, errors, positions and ranges it receives. The table
 * tests compare these logs for the choice of entry rule, the recovery from syntax errors and the
 * range of a call. The single tests cover the limits and the state of a parse: nesting depth, long
 * names, input read from a file, a failing read, exceptions thrown by a builder and a parse
 * started inside another. Several of them run a second parse with a new builder to show that
 * nothing of the first remains.
 */
#include "model/parser/parser.h"
#include "recording_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using Calls = std::vector<std::string>;

    // One text with the part number and syntax that select its entry rule, and the full list of
    // calls expected from it.
    struct DocumentCase
    {
        int32_t part;
        // The same part number can select different rules in the two syntaxes: part 1 takes
        // before_update { x } in the new one and const N 1; in the old one.
        bool newSyntax;
        const char* text;
        // Compared in order and in full, so an extra or a missing call fails the case.
        Calls calls;
    };

    class DocumentPartTest : public ::testing::TestWithParam<DocumentCase>
    {
    };

    // Each text is accepted only by the entry rule its part and syntax
    // select, or shows that rule's own closing call.
    TEST_P(DocumentPartTest, partSelectsItsEntryRule)
    {
        const DocumentCase& c = GetParam();
        RecordingBuilder builder;
        EXPECT_EQ(parseTextPart(c.text, &builder, c.newSyntax, c.part, "p"), 0);
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
        EXPECT_EQ(builder.calls, c.calls);
    }

    // The closing call often tells rules apart that accept the same text. system P; ends with
    // endOfModel() as part 0 but not as part 4, and x alone gives exprId(x) as part 12, followed
    // by procGuard() as part 9 and by procCondition() as part 20. The comma differs by syntax: x,
    // y is joined by exprComma() in the new part 13 and by AND in the old part 9.
    INSTANTIATE_TEST_SUITE_P(
        Parts, DocumentPartTest,
        ::testing::Values(
            DocumentCase{0, true, "system P;", {"process(P)", "endOfModel()"}},
            DocumentCase{1, true, "before_update { x }", {"exprId(x)", "beforeUpdate()"}},
            DocumentCase{2, true, "int x;",
                         {"typeInt(0)", "typeDuplicate()", "declVar(x, false)", "typePop()"}},
            DocumentCase{3, true, "Q = P(1);",
                         {"instantiationBegin(Q, 0, P)", "exprNar(1)",
                          "instantiationEnd(Q, 0, P, 1)"}},
            DocumentCase{4, true, "system P;", {"process(P)"}},
            DocumentCase{5, true, "int a, bool &b",
                         {"typeInt(0)", "declParameter(a, false)", "typeBool(0)",
                          "declParameter(b, true)"}},
            DocumentCase{6, true, "x < 5", {"exprId(x)", "exprNar(5)", "exprBinary(LT)"}},
            DocumentCase{7, true, "3 : 2", {"exprNar(3)", "exprNar(2)", "exprBinary(FRACTION)"}},
            DocumentCase{8, true, "i : int[0,3]",
                         {"exprNar(0)", "exprNar(3)", "typeBoundedInt(0)", "procSelect(i)"}},
            DocumentCase{9, true, "x", {"exprId(x)", "procGuard()"}},
            DocumentCase{10, true, "c?", {"exprId(c)", "procSync(0)"}},
            DocumentCase{11, true, "x = 1",
                         {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "procUpdate()"}},
            DocumentCase{12, true, "x", {"exprId(x)"}},
            DocumentCase{13, true, "x, y", {"exprId(x)", "exprId(y)", "exprComma()"}},
            DocumentCase{14, true, "A[] x", {"exprId(x)", "exprUnary(AG)", "property()"}},
            DocumentCase{15, true, "process P() { state s; init s; }",
                         {"procBegin(P, true, , )", "procState(s, false, false)",
                          "procStateInit(s)", "procEnd()"}},
            DocumentCase{16, true, "3", {"exprNar(3)", "procProb()"}},
            DocumentCase{17, true, "L(1)",
                         {"instanceNameBegin(L)", "exprNar(1)", "instancNameEnd(L, 1)"}},
            DocumentCase{18, true, "c", {"exprId(c)", "procMessage(0)"}},
            DocumentCase{19, true, "x = 1",
                         {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "procLscUpdate()"}},
            DocumentCase{20, true, "x", {"exprId(x)", "procCondition()"}},
            DocumentCase{0, false, "process P { state s; init s; } system P;",
                         {"procBegin(P, true, , )", "procState(s, false, false)",
                          "procStateInit(s)", "procEnd()", "process(P)", "endOfModel()"}},
            DocumentCase{1, false, "const N 1;",
                         {"typeInt(1)", "typeDuplicate()", "exprNar(1)", "declVar(N, true)",
                          "typePop()"}},
            DocumentCase{2, false, "const N 1;",
                         {"typeInt(1)", "typeDuplicate()", "exprNar(1)", "declVar(N, true)",
                          "typePop()"}},
            DocumentCase{3, false, "Q = P(1);",
                         {"instantiationBegin(Q, 0, P)", "exprNar(1)",
                          "instantiationEnd(Q, 0, P, 1)"}},
            DocumentCase{4, false, "system P;", {"process(P)"}},
            DocumentCase{5, false, "const N; int a, b",
                         {"typeInt(1)", "declParameter(N, false)", "typeInt(0)",
                          "typeDuplicate()", "declParameter(a, true)", "typeDuplicate()",
                          "declParameter(b, true)", "typePop()"}},
            DocumentCase{6, false, "x < 1, y < 2",
                         {"exprId(x)", "exprNar(1)", "exprBinary(LT)", "exprId(y)", "exprNar(2)",
                          "exprBinary(LT)", "exprBinary(AND)"}},
            DocumentCase{9, false, "x, y",
                         {"exprId(x)", "exprId(y)", "exprBinary(AND)", "procGuard()"}},
            DocumentCase{11, false, "x = 1",
                         {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "procUpdate()"}},
            DocumentCase{16, false, "3", {"exprNar(3)", "procProb()"}}),
        korven_test::namedBy(&DocumentCase::text));

    // A faulty expression with the return value, the calls and the error messages it should lead
    // to.
    struct ExpressionRecoveryCase
    {
        const char* text;
        // 0 when the parser recovered and reached the end of the text, even though errors were
        // reported; -1 when it gave up.
        int result;
        Calls calls;
        // Can be shorter than the number of faults in the text, since an error that follows too
        // closely on another is not reported.
        std::vector<std::string> errors;
    };

    class ExpressionRecoveryTest : public ::testing::TestWithParam<ExpressionRecoveryCase>
    {
    };

    TEST_P(ExpressionRecoveryTest, resumesThroughTheErrorRules)
    {
        const ExpressionRecoveryCase& c = GetParam();
        RecordingBuilder builder;
        // Not an ASSERT, because -1 is a valid outcome here and the calls made before the parser
        // gave up are compared as well.
        EXPECT_EQ(parseTextPart(c.text, &builder, true, 12, ""), c.result);
        EXPECT_EQ(builder.calls, c.calls);
        EXPECT_EQ(builder.errors, c.errors);
    }

    // A bracket with a fault inside counts as one operand, exprFalse(), so the expression around
    // it can go on. Calls made before the error are not taken back: a[1 +] + 2 gives exprNar(1)
    // and then exprFalse(). Faulty call arguments count as none, so (2 +) used as an argument list
    // ends in exprCallEnd(0) although exprNar(2) was called.
    INSTANTIATE_TEST_SUITE_P(
        Expressions, ExpressionRecoveryTest,
        ::testing::Values(
            // A second error after only two shifted tokens is handled silently.
            ExpressionRecoveryCase{"((1 +) +) + 3",
                         0,
                         {"exprNar(1)", "exprFalse()", "exprFalse()", "exprNar(3)",
                          "exprBinary(PLUS)"},
                         {"$syntax_error: $unexpected ')'"}},
            // After three shifted tokens the next error is reported again.
            ExpressionRecoveryCase{"((1 +) + 2 +) + 3",
                         0,
                         {"exprNar(1)", "exprFalse()", "exprNar(2)", "exprBinary(PLUS)", "exprFalse()",
                          "exprNar(3)", "exprBinary(PLUS)"},
                         {"$syntax_error: $unexpected ')'", "$syntax_error: $unexpected ')'"}},
            ExpressionRecoveryCase{"(1 +) (2 +) + 3",
                         0,
                         {"exprNar(1)", "exprFalse()", "exprCallBegin()", "exprNar(2)",
                          "exprCallEnd(0)", "exprNar(3)", "exprBinary(PLUS)"},
                         {"$syntax_error: $unexpected ')'", "$syntax_error: $unexpected ')'"}},
            // An unknown symbol starts a recovery; one met while discarding
            // is reported by the scanner alone.
            ExpressionRecoveryCase{"(@ + @) + 1",
                         0,
                         {"exprFalse()", "exprNar(1)", "exprBinary(PLUS)"},
                         {"$Unknown_symbol: @", "$syntax_error: $unexpected unknown symbol", "$Unknown_symbol: @"}},
            // The end of input while discarding ends the parse.
            ExpressionRecoveryCase{"f(1 + ",
                         -1,
                         {"exprId(f)", "exprCallBegin()", "exprNar(1)"},
                         {"$syntax_error: $unexpected end of text"}},
            // No rule can take an error outside brackets.
            ExpressionRecoveryCase{"1 + ) + 3", -1, {"exprNar(1)"}, {"$syntax_error: $unexpected ')'"}},
            ExpressionRecoveryCase{"a[1 +] + 2",
                         0,
                         {"exprId(a)", "exprNar(1)", "exprFalse()", "exprNar(2)", "exprBinary(PLUS)"},
                         {"$syntax_error: $unexpected ']'"}}),
        korven_test::namedBy(&ExpressionRecoveryCase::text));

    TEST(ParserDriver, memoryExhaustedIsReportedAtTheLastToken)
    {
        // One pair of parentheses more than the 195 that the next test parses with success.
        std::string text = std::string(196, '(') + "1" + std::string(196, ')');
        RecordingBuilder builder;
        ASSERT_EQ(parseTextPart(text.c_str(), &builder, true, 12, ""), -1);
        // Checked with ASSERT because the next check reads the first element.
        ASSERT_EQ(builder.errorRanges.size(), 1u);
        // The parser gives up on the parenthesis that would be the 200th state.
        EXPECT_EQ(builder.errorRanges[0].second - builder.errorRanges[0].first, 1);
    }

    // Runs the parse on a thread whose whole stack is 256 KiB; a parser that
    // keeps large values on its stacks overflows it.
    TEST(ParserDriver, deepestParseRunsOnASmallThreadStack)
    {
        // A thread body gets a single pointer, so input, builder and result travel together. The
        // object lives on the test's own stack and must outlast the thread, which the join below
        // ensures.
        struct Run
        {
            // 195 levels, the deepest nesting that still parses; one more exhausts the parser's
            // stack, as the test above shows.
            std::string text = std::string(195, '(') + "a" + std::string(195, ')');
            RecordingBuilder builder;
            // Neither 0 nor -1, so a body that never stored its result cannot pass for a finished
            // parse.
            int result = -2;
        } run;
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_attr_init(&attributes), 0);
        // Must be set before pthread_create, which reads the size from the attributes.
        ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
        pthread_t thread;
        // Captures nothing, because only such a lambda converts to the plain function pointer that
        // pthread_create takes.
        auto body = [](void* argument) -> void* {
            Run& r = *static_cast<Run*>(argument);
            r.result = parseTextPart(r.text.c_str(), &r.builder, true, 12, "");
            return nullptr;
        };
        ASSERT_EQ(pthread_create(&thread, &attributes, body, &run), 0);
        // Has to come before the checks: until the thread has ended, run may still be written by
        // it.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        EXPECT_EQ(run.result, 0);
        // The parentheses lead to no calls of their own, so one name is all that is recorded.
        EXPECT_EQ(run.builder.calls, Calls{"exprId(a)"});
    }

    TEST(ParserDriver, namesStayIntactAcrossAPartFullOfNames)
    {
        // The edge's names are passed on after far more names than one block
        // of the parser's name store holds.
        std::string longName(3000, 'n');
        // The numbers 0 to 99 at the end make the names distinct. With 3000 characters in front of
        // each, the guard comes to about 300,000 characters.
        std::string guard = longName + "0";
        for (int i = 1; i < 100; ++i)
            guard += " && " + longName + std::to_string(i);
        // The second edge gives no source, so it takes that of the edge before it. The name ending
        // in a must therefore outlive the first edge with its long guard, not just reach the end
        // of it.
        std::string text = "process P() { state " + longName + "a, " + longName +
                           "b; init " + longName + "a; trans " + longName + "a -> " + longName +
                           "b { guard " + guard + "; }, -> " + longName + "a { }; }";
        RecordingBuilder builder;
        ASSERT_EQ(parseTextPart(text.c_str(), &builder, true, 15, ""), 0);
        std::string a = longName + "a", b = longName + "b";
        Calls ends;
        for (const std::string& call : builder.calls)
            if (call.rfind("procEdgeEnd(", 0) == 0)
                ends.push_back(call);
        // The first edge runs from a to b, the second from the inherited a back to a. A damaged or
        // reused name would show up in one of these texts.
        EXPECT_EQ(ends, (Calls{"procEdgeEnd(" + a + ", " + b + ")",
                               "procEdgeEnd(" + a + ", " + a + ")"}));
    }

    // Writes the text to a temporary file and rewinds it.
    std::FILE* fileWith(const std::string& text)
    {
        // The caller closes the file, and closing it also deletes it.
        std::FILE* file = std::tmpfile();
        EXPECT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        // Writing leaves the position at the end, where a read would find nothing. The C library
        // also asks for a repositioning between a write and a read on the same stream.
        std::rewind(file);
        return file;
    }

    // Ranges and positions relative to the first position of the part.
    std::vector<std::pair<int32_t, int32_t>> relative(const RecordingBuilder& builder)
    {
        std::vector<std::pair<int32_t, int32_t>> all;
        // An entry of positions starts with the position number followed by a colon, and stoi
        // stops at that colon. at(0) throws if the parse recorded no position.
        int32_t base = std::stoi(builder.positions.at(0));
        // With the base subtracted, two parses of the same text compare equal even if their
        // positions start at different numbers.
        for (const auto& [from, to] : builder.callRanges)
            all.emplace_back(from - base, to - base);
        return all;
    }

    TEST(ParserDriver, fileReadInBlocksParsesAsTheSameText)
    {
        // Several blocks of the file buffer, with tokens across their borders.
        std::string text;
        // Stops at the first line that brings the text to 40000 characters or more. A line has 10
        // characters plus twice the digits of i, which gives 2346 declarations and 40008
        // characters.
        for (int i = 0; text.size() < 40000; ++i)
            text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
        text += "system P;\n";

        // The parse from memory serves as the reference for the one from the file.
        RecordingBuilder fromText;
        ASSERT_EQ(parseModelText(text.c_str(), &fromText, true), 0);
        std::FILE* file = fileWith(text);
        RecordingBuilder fromFile;
        ASSERT_EQ(parseModelFile(file, &fromFile, true), 0);
        std::fclose(file);

        EXPECT_TRUE(fromFile.errors.empty());
        EXPECT_EQ(fromFile.calls, fromText.calls);
        // Shows that the file was read to its last line, since system P; stands at the very end.
        EXPECT_EQ(fromFile.calls.back(), "endOfModel()");
        EXPECT_EQ(relative(fromFile), relative(fromText));
        // Just the counts are compared, because the entries contain absolute positions.
        EXPECT_EQ(fromFile.positions.size(), fromText.positions.size());
        // Guards against two empty lists that would agree: with 2346 lines of declarations, more
        // than 2000 positions must be recorded.
        EXPECT_GT(fromFile.positions.size(), 2000u);
    }

    TEST(ParserDriver, queryFileSeparatesQueriesByLineBreaks)
    {
        // Mixes both kinds of line break and has an empty line between the queries, which must not
        // produce a call or an error.
        std::FILE* file = fileWith("A[] x\r\n\r\nE<> y\n");
        RecordingBuilder builder;
        ASSERT_EQ(parsePropertyFile(file, &builder), 0);
        std::fclose(file);
        EXPECT_TRUE(builder.errors.empty());
        EXPECT_EQ(builder.calls, (Calls{"exprId(x)", "exprUnary(AG)", "property()", "exprId(y)",
                                        "exprUnary(EF)", "property()"}));

        // Without line breaks as tokens the two queries run together.
        RecordingBuilder model;
        // A failure is expected here: as part 14 the line break is mere white space, so E<>
        // follows x where no further query can start.
        EXPECT_EQ(parseTextPart("A[] x\nE<> y", &model, true, 14, ""), -1);
    }

    TEST(ParserDriver, failedReadLeavesTheParseAsAFault)
    {
        // A directory opens as a file but cannot be read.
        std::FILE* directory = std::fopen(::testing::TempDir().c_str(), "r");
        // The test needs a platform where fopen accepts a directory for reading, so that the
        // failure comes from the read and not from the open.
        ASSERT_NE(directory, nullptr);
        RecordingBuilder builder;
        // Written out instead of EXPECT_THROW so that the message can be checked as well.
        try
        {
            parseModelFile(directory, &builder, true);
            // Reached only when the parse returns normally, which would mean that the failed read
            // passed for the end of the input.
            ADD_FAILURE() << "expected a TypeException";
        }
        catch (const ZEPH::TypeException& e)
        {
            EXPECT_STREQ(e.what(), "input in flex scanner failed");
        }
        std::fclose(directory);

        // A normal parse after the failure shows that the exception left no state behind.
        RecordingBuilder next;
        EXPECT_EQ(parseTextPart("x", &next, true, 12, ""), 0);
        EXPECT_EQ(next.calls, Calls{"exprId(x)"});
    }

    // Fails when a line break inside the text makes it record line 2.
    class FailingPositionBuilder : public RecordingBuilder
    {
    public:
        void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                         std::string path) override
        {
            if (line == 2)
                throw std::runtime_error("no positions");
            RecordingBuilder::addPosition(position, offset, line, path);
        }
    };

    // The line break lies inside the comment, so addPosition throws while the scanner is still in
    // the middle of it.
    TEST(ParserDriver, exceptionInsideACommentDoesNotLeakIntoTheNextParse)
    {
        FailingPositionBuilder failing;
        EXPECT_THROW(parseTextPart("/* a\n b */ x", &failing, true, 12, ""), std::runtime_error);

        // If the scanner were still inside the comment, x would be swallowed as comment text and
        // exprId(x) would be missing.
        RecordingBuilder next;
        EXPECT_EQ(parseTextPart("x", &next, true, 12, ""), 0);
        EXPECT_EQ(next.errors, std::vector<std::string>{});
        EXPECT_EQ(next.calls, Calls{"exprId(x)"});
    }

    // Fails as soon as a text part starts.
    class FailingStartBuilder : public RecordingBuilder
    {
    public:
        // Takes no account of its arguments: the first position of a part is enough to fail,
        // before a token has been read.
        void addPosition(uint32_t, uint32_t, uint32_t, std::string) override
        {
            throw std::runtime_error("no positions");
        }
    };

    // Part 9 has a start token of its own, and the exception comes before the parser has used it.
    TEST(ParserDriver, failureBeforeTheFirstTokenLeavesNoPendingStart)
    {
        FailingStartBuilder failing;
        EXPECT_THROW(parseTextPart("x", &failing, true, 9, ""), std::runtime_error);

        // A part without an entry rule keeps no start token of the failed parse.
        RecordingBuilder next;
        // Part 21 selects no entry rule, so x must be rejected. With the start token of part 9
        // still pending, the text would parse as a guard, return 0 and record exprId(x) and
        // procGuard().
        EXPECT_EQ(parseTextPart("x", &next, true, 21, ""), -1);
        EXPECT_EQ(next.calls, Calls{});
        EXPECT_EQ(next.errors, std::vector<std::string>{"$syntax_error: $unexpected identifier"});
    }

    // Parses a query into a builder of its own when it meets the name b.
    class NestingBuilder : public RecordingBuilder
    {
    public:
        void exprId(const char* name) override
        {
            // Recorded before the inner parse starts, so the outer log already has b when the
            // nested run begins.
            RecordingBuilder::exprId(name);
            // The test of innerResult lets the inner parse run once only, even if b is met again.
            if (std::string(name) == "b" && innerResult == 1)
                innerResult = parsePropertyText("E<> longer_name_q\n", &inner);
        }

        // A plain RecordingBuilder, so its names start no further parse and its log stays apart
        // from the outer one.
        RecordingBuilder inner;
        // 1 means not run yet. The test expects 0 afterwards, so it also fails if the name b never
        // triggered the inner parse.
        int innerResult = 1;
    };

    // Every parse has a state of its own: a parse run from a builder's call
    // in the middle of another leaves the outer one its input, its names,
    // its positions and its builder.
    TEST(ParserDriver, aParseInsideAnotherLeavesTheOuterWhole)
    {
        NestingBuilder outer;
        // The inner parse starts at b, with * some_c and a second line still to be read. Input,
        // names and line count of the outer parse are therefore all in use when it is interrupted.
        EXPECT_EQ(parseTextPart("a + b * some_c\n  - d", &outer, true, 12, "/p"), 0);
        EXPECT_EQ(outer.innerResult, 0);
        EXPECT_EQ(outer.errors, std::vector<std::string>{});
        // MULT before PLUS shows that the grouping survived too: a and b were already recorded
        // when the inner parse ran, and their operators came after it.
        EXPECT_EQ(outer.calls, (Calls{"exprId(a)", "exprId(b)", "exprId(some_c)",
                                      "exprBinary(MULT)", "exprBinary(PLUS)", "exprId(d)",
                                      "exprBinary(MINUS)"}));
        EXPECT_EQ(outer.inner.calls,
                  (Calls{"exprId(longer_name_q)", "exprUnary(EF)", "property()"}));
        // The outer part's positions run on its own line count.
        ASSERT_EQ(outer.positions.size(), 2u);
        // The base is read from the first entry, so the check does not depend on the number at
        // which the part starts.
        const int32_t base = std::stoi(outer.positions[0]);
        // An entry reads position:offset:line:path. The first line has 14 characters and a line
        // break, so the second begins at offset 15.
        EXPECT_EQ(outer.positions[1], std::to_string(base + 15) + ":15:2:/p");
        // The last call is the subtraction, which spans the whole text: 15 characters with the
        // line break and 5 in the second line make 20.
        EXPECT_EQ(outer.callRanges.back(), std::make_pair(base, base + 20));
    }
}

namespace
{
    // Names one call and the stretch of text it should be reported at.
    struct RangeCase
    {
        const char* text;
        int32_t part;
        // The call as RecordingBuilder writes it, with its arguments. The first one that matches
        // is checked.
        const char* call;
        // Offsets of the range within the text, end exclusive.
        int32_t from;
        int32_t to;
    };

    class ActionRangeTest : public ::testing::TestWithParam<RangeCase>
    {
    };

    TEST_P(ActionRangeTest, callRunsAtItsRange)
    {
        const RangeCase& c = GetParam();
        RecordingBuilder builder;
        ASSERT_EQ(parseTextPart(c.text, &builder, true, c.part, ""), 0);
        // Recorded ranges are absolute, so the start of the part is added to the offsets of the
        // case.
        int32_t base = std::stoi(builder.positions.at(0));
        bool found = false;
        // calls and callRanges run in parallel, so one index serves both. The loop ends at the
        // first match, and later calls with the same text are not looked at.
        for (size_t i = 0; i < builder.calls.size() && !found; ++i)
            if (builder.calls[i] == c.call)
            {
                found = true;
                EXPECT_EQ(builder.callRanges[i],
                          std::make_pair(base + c.from, base + c.to)) << c.text;
            }
        // Without this a case whose call was never made would pass, as the range check would not
        // have run.
        EXPECT_TRUE(found) << c.call;
    }

    // Spaces around the text do not count: cos( x ) with one space before it runs from 1 to 9. In
    // before_update { x, y } the range 16 to 20 covers x, y without the braces. The sign belongs
    // to the literal in - 2147483648, which becomes one exprNar over all 12 characters, since the
    // positive number would not fit in int32_t. f(+) keeps its range of 0 to 4 although its
    // argument is faulty.
    INSTANTIATE_TEST_SUITE_P(
        Ranges, ActionRangeTest,
        ::testing::Values(
            // The call opens at the callee and its parenthesis.
            RangeCase{"f (a, b)", 12, "exprCallBegin()", 0, 3},
            RangeCase{"f (a, b)", 12, "exprCallEnd(2)", 0, 8},
            RangeCase{"f(+) + 1", 12, "exprCallEnd(0)", 0, 4},
            RangeCase{"- 2147483648", 12, "exprNar(-2147483648)", 0, 12},
            RangeCase{"(x)[1]", 12, "exprArray()", 0, 6},
            RangeCase{"a.b", 12, "exprDot(b)", 0, 3},
            RangeCase{" cos( x ) ", 12, "exprBuiltinFunction1(COS)", 1, 9},
            RangeCase{"a ? b : c", 12, "exprInlineIf()", 0, 9},
            RangeCase{"x, y", 13, "exprComma()", 0, 4},
            // Start productions use the range of what they close.
            RangeCase{"  x > 1  ", 9, "procGuard()", 2, 7},
            RangeCase{" x = 1 ", 11, "procUpdate()", 1, 6},
            RangeCase{" 3 ", 16, "procProb()", 1, 2},
            RangeCase{" x ", 19, "procLscUpdate()", 1, 2},
            RangeCase{" x ", 20, "procCondition()", 1, 2},
            RangeCase{"before_update { x, y }", 1, "beforeUpdate()", 16, 20},
            RangeCase{"after_update {x}", 1, "afterUpdate()", 14, 15}),
        korven_test::namedBy(&RangeCase::text));
}
