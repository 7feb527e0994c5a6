/*
 * Feeds texts to the scanner and compares the tokens, errors and positions that come out with
 * lists written by hand. The helper scan builds a parse state over a recording builder, pulls
 * tokens until the scanner returns zero and turns them into readable strings, so a case is plain
 * data and a mismatch prints as text. Reported errors gather in the builder, while line, offset
 * and position are kept in the state's tracker. Tests about positions, interleaved scans or the
 * lifetime of names drive the scanner by hand, because scan keeps its state to itself. The keyword
 * tests check the keyword table directly by mask and then again through whole scans.
 */
#include "model/parser/grammar.hpp"
#include "model/parser/scanner.h"
#include "recording_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
    // A token without an entry still compares correctly, because name falls back to its number;
    // the keyword tests rely on that for words such as while or system. The token cases spell
    // their expectations with these names, so a token used there needs an entry here.
    const std::map<int, std::string> tokenNames = {
        {T_ID, "T_ID"},           {T_TYPENAME, "T_TYPENAME"},
        {T_NAT, "T_NAT"},         {T_POS_NEG_MAX, "T_POS_NEG_MAX"},
        {T_FLOATING, "T_FLOATING"}, {T_ERROR, "T_ERROR"},
        {T_LEQ, "T_LEQ"},         {T_GEQ, "T_GEQ"},
        {T_CONST, "T_CONST"},     {T_OLDCONST, "T_OLDCONST"},
        {T_DEADLOCK, "T_DEADLOCK"}, {T_AG_PLUS, "T_AG_PLUS"},
        {T_EG, "T_EG"},           {T_PLUS, "T_PLUS"},
        {T_HASH, "T_HASH"},       {T_STRUCT, "T_STRUCT"},
        {T_BOOL, "T_BOOL"},       {T_AF, "T_AF"},
        {T_DIAMOND, "T_DIAMOND"}, {T_BOX, "T_BOX"},
        {T_ASSIGNMENT, "T_ASSIGNMENT"}, {T_LEADSTO, "T_LEADSTO"},
        {T_DECREMENT, "T_DECREMENT"}, {T_MINUS, "T_MINUS"},
        {T_ARROW, "T_ARROW"},     {T_UNCONTROL_ARROW, "T_UNCONTROL_ARROW"},
        {T_MITL_NEXT, "T_MITL_NEXT"}, {T_MITL, "T_MITL"},
        {T_ASSOR, "T_ASSOR"},     {T_BOOL_OR, "T_BOOL_OR"},
        {T_MITL_AND, "T_MITL_AND"}, {T_FORALL, "T_FORALL"},
        {T_INT, "T_INT"},         {T_LT, "T_LT"},
    };

    // Tries the table first, then the single characters, then the bare number, so any token gets a
    // printable form. A line break is spelled as an escape, which lets an expected list hold it as
    // visible text.
    std::string name(int token)
    {
        auto it = tokenNames.find(token);
        if (it != tokenNames.end())
            return it->second;
        // Single-character tokens carry the character's own code, so an opening bracket shows as
        // itself in quotes. The bounds keep the conversion to char within ASCII and leave out
        // zero, the end of the text.
        if (token > 0 && token < 128)
            return token == '\n' ? "'\\n'" : std::string("'") + char(token) + "'";
        return "token " + std::to_string(token);
    }

    // What one scan leaves behind. The builder lives here and not in scan, because the parse state
    // points to it and its errors are read after that state is gone. Take a fresh object for a
    // further text: scan appends to the tokens and does not clear them.
    struct Scan
    {
        std::vector<std::string> tokens;
        RecordingBuilder builder;
        // The line the scan ended on.
        uint32_t line = 0;
    };

    // Scans the whole text under one syntax; integer and identifier tokens
    // show their value.
    void scan(Scan& result, const std::string& text, int32_t syntax)
    {
        // The state is declared before the scanner built on it, so it is also destroyed after it.
        // Names found by the scanner live in memory of the state, which is why the loop below
        // copies them into strings.
        ZEPH::ParseState state(&result.builder, syntax);
        ZEPH::Scanner scanner(state, text.c_str());
        state.tracker.setPath(&result.builder, "");
        ParserValue value;
        ParserLocation location;
        // Zero is the end of the text and is not recorded, so an empty token list means that
        // nothing but skipped text was found.
        for (int token = scanner.next(value, location); token != 0;
             token = scanner.next(value, location))
        {
            std::string shown = name(token);
            if (token == T_NAT)
                shown += " " + std::to_string(value.number);
            // Names are cut to 12 characters to keep the output short, so before_update shows as
            // before_updat. An expected entry for a longer name has to be cut in the same way.
            if (token == T_ID || token == T_TYPENAME)
                shown += " " + std::string(value.string).substr(0, 12);
            result.tokens.push_back(shown);
        }
        // Copied out because the state and its tracker end with this function.
        result.line = state.tracker.line;
    }

    // The two model syntaxes carry the guiding bit as well, the query syntax does not. Tests that
    // look for one syntax in these values must therefore mask with a bit and not compare for
    // equality.
    const int32_t NEW = ZEPH::SYNTAX_NEW | ZEPH::SYNTAX_GUIDING;
    const int32_t OLD = ZEPH::SYNTAX_OLD | ZEPH::SYNTAX_GUIDING;
    const int32_t PROPERTY = ZEPH::SYNTAX_PROPERTY;

    // One text with everything its scan must produce. Both lists are compared whole and in order,
    // so an extra token or an unexpected error fails the case just as a missing one does.
    struct TokenCase
    {
        const char* text;
        // The same text can read differently by syntax: const gives T_CONST under NEW and
        // T_OLDCONST under OLD, and x=<y gives T_LEQ under OLD but T_ERROR with a message under
        // NEW.
        int32_t syntax;
        // Written in the form that scan shows. An unknown symbol leaves a T_ERROR in its place and
        // reading goes on behind it, so a lone carriage return between a and b still yields both
        // names.
        std::vector<std::string> tokens;
        // An empty list demands that nothing was reported. An error need not have a token of its
        // own: an unclosed comment is reported but adds nothing to the tokens.
        std::vector<std::string> errors;
    };

    class TokenTest : public ::testing::TestWithParam<TokenCase>
    {
    };

    // Checks tokens and errors separately with EXPECT, so one run shows both differences when a
    // change in the scanner affects the two together.
    TEST_P(TokenTest, scansTheText)
    {
        const TokenCase& c = GetParam();
        Scan result;
        scan(result, c.text, c.syntax);
        EXPECT_EQ(result.tokens, c.tokens);
        EXPECT_EQ(result.builder.errors, c.errors);
    }

    // 2147483647 is the last plain number; 2147483648 gets a token of its own without an error,
    // and from 2147483649 on the same token comes with an overflow report. Leading zeros do not
    // count towards the size. In queries a run of equal line breaks is one token, so two CR LF
    // pairs give one, but CR LF followed by a bare LF gives two. A backslash vanishes when just
    // blanks and a line break follow it; otherwise it is a token. Some texts, such as const, occur
    // twice under different syntaxes, while gtest demands unique case names.
    INSTANTIATE_TEST_SUITE_P(
        Scanner, TokenTest,
        ::testing::Values(
            TokenCase{"2147483647", NEW, {"T_NAT 2147483647"}, {}},
            TokenCase{"2147483648", NEW, {"T_POS_NEG_MAX"}, {}},
            TokenCase{"0002147483648", NEW, {"T_POS_NEG_MAX"}, {}},
            TokenCase{"2147483649", NEW, {"T_POS_NEG_MAX"}, {"$Overflow"}},
            TokenCase{"4294967297", NEW, {"T_POS_NEG_MAX"}, {"$Overflow"}},
            TokenCase{"123456789012345678901234567890", NEW, {"T_POS_NEG_MAX"}, {"$Overflow"}},
            TokenCase{"000", NEW, {"T_NAT 0"}, {}},
            TokenCase{"007", NEW, {"T_NAT 7"}, {}},
            TokenCase{"1.", NEW, {"T_FLOATING"}, {}},
            TokenCase{"1.e5", NEW, {"T_FLOATING"}, {}},
            TokenCase{".5", NEW, {"'.'", "T_NAT 5"}, {}},
            TokenCase{"1e5", NEW, {"T_NAT 1", "T_ID e5"}, {}},
            TokenCase{"x=<y", OLD, {"T_ID x", "T_LEQ", "T_ID y"}, {}},
            TokenCase{"x=>y", OLD, {"T_ID x", "T_GEQ", "T_ID y"}, {}},
            TokenCase{"x=<y", NEW, {"T_ID x", "T_ERROR", "T_ID y"},
                      {"$Unknown_symbol: =< (a bound from above is written <=)"}},
            TokenCase{"x=>y", NEW, {"T_ID x", "T_ERROR", "T_ID y"},
                      {"$Unknown_symbol: => (an implication is written imply)"}},
            TokenCase{"const", NEW, {"T_CONST"}, {}},
            TokenCase{"const", OLD, {"T_OLDCONST"}, {}},
            TokenCase{"deadlock", NEW, {"T_ID deadlock"}, {}},
            TokenCase{"deadlock", PROPERTY, {"T_DEADLOCK"}, {}},
            TokenCase{"control", PROPERTY, {"T_ID control"}, {}},
            TokenCase{"struct", OLD, {"T_ID struct"}, {}},
            TokenCase{"forall", OLD, {"T_ID forall"}, {}},
            TokenCase{"forall", NEW, {"T_FORALL"}, {}},
            TokenCase{"bool", PROPERTY, {"T_ID bool"}, {}},
            TokenCase{"int", PROPERTY, {"T_INT"}, {}},
            TokenCase{"break", NEW, {"T_ID break"}, {}},
            TokenCase{"A[]+", PROPERTY, {"T_AG_PLUS"}, {}},
            TokenCase{"E[]+", PROPERTY, {"T_EG", "T_PLUS"}, {}},
            TokenCase{"A<>", NEW, {"T_AF"}, {}},
            TokenCase{"A <>", NEW, {"'A'", "T_DIAMOND"}, {}},
            TokenCase{"A[a U b]", PROPERTY, {"'A'", "'['", "T_ID a", "'U'", "T_ID b", "']'"}, {}},
            TokenCase{"AB X MITL", NEW, {"T_ID AB", "T_MITL_NEXT", "T_MITL"}, {}},
            TokenCase{"x#1 a$b", NEW, {"T_ID x#1", "T_ID a$b"}, {}},
            TokenCase{"#x", NEW, {"T_HASH", "T_ID x"}, {}},
            TokenCase{"@", NEW, {"T_ERROR"}, {"$Unknown_symbol: @"}},
            TokenCase{"a\rb", NEW, {"T_ID a", "T_ERROR", "T_ID b"}, {"$Unknown_symbol: byte 0x0D"}},
            // A byte of a longer character is named by its code, not cut
            // out of it.
            TokenCase{"a\xc3\xa9", NEW, {"T_ID a", "T_ERROR", "T_ERROR"},
                      {"$Unknown_symbol: byte 0xC3", "$Unknown_symbol: byte 0xA9"}},
            TokenCase{"a\nb", PROPERTY, {"T_ID a", "'\\n'", "T_ID b"}, {}},
            TokenCase{"a\n\n\nb", PROPERTY, {"T_ID a", "'\\n'", "T_ID b"}, {}},
            TokenCase{"a\r\n\r\nb", PROPERTY, {"T_ID a", "'\\n'", "T_ID b"}, {}},
            TokenCase{"a\r\n\nb", PROPERTY, {"T_ID a", "'\\n'", "'\\n'", "T_ID b"}, {}},
            TokenCase{"a \\ b", NEW, {"T_ID a", "'\\'", "T_ID b"}, {}},
            TokenCase{"a /* b\n", NEW, {"T_ID a"}, {"$Comment_not_closed"}},
            TokenCase{"a\nb", NEW, {"T_ID a", "T_ID b"}, {}},
            TokenCase{"a // b\nc", NEW, {"T_ID a", "T_ID c"}, {}},
            TokenCase{"a /* b */ c", NEW, {"T_ID a", "T_ID c"}, {}},
            TokenCase{"a /* b", NEW, {"T_ID a"}, {"$Comment_not_closed"}},
            TokenCase{"a \\  \nb", NEW, {"T_ID a", "T_ID b"}, {}},
            TokenCase{"x--->y", NEW, {"T_ID x", "T_DECREMENT", "T_ARROW", "T_ID y"}, {}},
            TokenCase{"a -u-> b", NEW, {"T_ID a", "T_UNCONTROL_ARROW", "T_ID b"}, {}},
            TokenCase{"|= || /\\", NEW, {"T_ASSOR", "T_BOOL_OR", "T_MITL_AND"}, {}},
            TokenCase{"a := b", NEW, {"T_ID a", "T_ASSIGNMENT", "T_ID b"}, {}}),
        korven_test::namedBy(&TokenCase::text));

    // Whether an identifier is a type name is decided by the builder's set of names and not by the
    // spelling. T is entered before the scan, as the answer is needed while the token is read; t
    // is not in the set and stays an ordinary identifier.
    TEST(Scanner, identifierThatNamesATypeIsATypeName)
    {
        Scan result;
        result.builder.typeNames.insert("T");
        scan(result, "T t", NEW);
        EXPECT_EQ(result.tokens, (std::vector<std::string>{"T_TYPENAME T", "T_ID t"}));
    }

    // The limit is 4000 characters, so a word of 4001 is the shortest that exceeds it. The excess
    // is swallowed with the word: the next call returns the end of the text and not a second
    // identifier made of the leftover character.
    TEST(Scanner, overlongIdentifierIsReportedAndCut)
    {
        Scan result;
        std::string word(4001, 'q');
        ZEPH::ParseState state(&result.builder, NEW);
        ZEPH::Scanner scanner(state, word.c_str());
        ParserValue value;
        ParserLocation location;
        EXPECT_EQ(scanner.next(value, location), T_ID);
        EXPECT_EQ(std::string(value.string), std::string(4000, 'q'));
        EXPECT_EQ(scanner.next(value, location), 0);
        EXPECT_EQ(result.builder.errors,
                  (std::vector<std::string>{"$Identifier_is_too_long._Limit_length_is_4000."}));
    }

    // The two names are parted by two blanks, so a scanner that failed to count skipped text would
    // place the second name wrongly. The first covers offsets 0 to 2 and the second 4 to 6, with
    // the end being the offset just behind the token.
    TEST(Scanner, tokensAndWhiteSpaceMoveThePosition)
    {
        Scan result;
        ZEPH::ParseState state(&result.builder, NEW);
        ZEPH::Scanner scanner(state, "ab  cd");
        state.tracker.setPath(&result.builder, "");
        // Positions are compared relative to this value, read after the path is set and before the
        // first token, so the test does not depend on where numbering starts.
        const int32_t base = state.tracker.position;
        ParserValue value;
        ParserLocation location;
        ASSERT_EQ(scanner.next(value, location), T_ID);
        EXPECT_EQ(location.start, base);
        EXPECT_EQ(location.end, base + 2);
        ASSERT_EQ(scanner.next(value, location), T_ID);
        EXPECT_EQ(location.start, base + 4);
        EXPECT_EQ(location.end, base + 6);
        // The builder is told the same range as the caller, and it holds that of the latest token.
        EXPECT_EQ(result.builder.rangeStart(), base + 4);
        EXPECT_EQ(result.builder.rangeEnd(), base + 6);
        EXPECT_EQ(state.tracker.offset, 6u);
    }

    // Each scan reads for a state of its own: two texts read turn about
    // keep their own syntax, names, lines and ranges.
    TEST(Scanner, twoScansReadTurnAboutKeepTheirOwnState)
    {
        Scan first, second;
        ZEPH::ParseState a(&first.builder, NEW);
        ZEPH::ParseState b(&second.builder, PROPERTY);
        ZEPH::Scanner inA(a, "alpha /* open\n */ beta");
        ZEPH::Scanner inB(b, "deadlock\ngamma");
        a.tracker.setPath(&first.builder, "");
        b.tracker.setPath(&second.builder, "");
        const int32_t baseA = a.tracker.position;
        const int32_t baseB = b.tracker.position;
        ParserValue va, vb;
        ParserLocation la, lb;
        ASSERT_EQ(inA.next(va, la), T_ID);
        // Keeps the pointer and not a copy, so that the comparison near the end shows that later
        // tokens from either scan have not overwritten the name.
        const char* alpha = va.string;
        ASSERT_EQ(inB.next(vb, lb), T_DEADLOCK);
        ASSERT_EQ(inA.next(va, la), T_ID);
        EXPECT_STREQ(va.string, "beta");
        // The name alpha, a blank, the comment of eleven characters and another blank come before
        // beta, which puts its start at 5 + 1 + 11 + 1 = 18.
        EXPECT_EQ(la.start, baseA + 18);
        EXPECT_EQ(la.end, baseA + 22);
        ASSERT_EQ(inB.next(vb, lb), '\n');
        ASSERT_EQ(inB.next(vb, lb), T_ID);
        EXPECT_STREQ(vb.string, "gamma");
        EXPECT_EQ(lb.start, baseB + 9);
        EXPECT_STREQ(alpha, "alpha");
        // Both texts hold one line break, but it is counted on different paths: inside a comment
        // in the first text and as a token in the second.
        EXPECT_EQ(a.tracker.line, 2u);
        EXPECT_EQ(b.tracker.line, 2u);
        EXPECT_EQ(inA.next(va, la), 0);
        EXPECT_EQ(inB.next(vb, lb), 0);
        EXPECT_EQ(first.builder.errors, std::vector<std::string>{});
        EXPECT_EQ(second.builder.errors, std::vector<std::string>{});
    }

    // A short text and the scanner's records share the scanner's own
    // memory, a longer one is copied apart, and names go to blocks of the
    // state, the first one its own: every length reads whole, and every
    // name handed out stays readable until the scan ends.
    TEST(Scanner, textsOfEveryLengthReadWholeAndKeepTheirNames)
    {
        struct Case
        {
            size_t names;      // short names "n0 n1 ..."
            size_t longName;   // length of a name read after them; 0: none
        };
        // The lengths from 120 to 230 names step through texts of 490 to 1040 characters: with the
        // blank, names take 3 characters up to n9, 4 up to n99 and 5 up to n999, so 120 names give
        // 30 + 360 + 100. Zero names is the empty text. The name of 4000 characters is the longest
        // that is not cut, read once after many names and once after few.
        const Case cases[] = {
            {0, 0}, {1, 0}, {120, 0}, {150, 0}, {165, 0}, {180, 0}, {200, 0}, {215, 0}, {230, 0},
            {700, 0}, {3000, 0}, {700, 4000}, {10, 4000},
        };
        for (const Case& c : cases)
        {
            std::vector<std::string> expected;
            std::string text;
            for (size_t k = 0; k < c.names; ++k)
                expected.push_back("n" + std::to_string(k));
            if (c.longName)
                expected.push_back(std::string(c.longName, 'w'));
            // A blank follows each name, the last one too, so the final offset check also covers
            // blanks skipped at the end of the text.
            for (const std::string& name : expected)
                text += name + " ";
            RecordingBuilder builder;
            ZEPH::ParseState state(&builder, NEW);
            ZEPH::Scanner scanner(state, text.c_str());
            state.tracker.setPath(&builder, "");
            std::vector<const char*> kept;
            ParserValue value;
            ParserLocation location;
            int token;
            // Stops at the first token that is not an identifier. The check for zero behind the
            // loop then tells the end of the text from a token that should not be there.
            while ((token = scanner.next(value, location)) == T_ID)
                kept.push_back(value.string);
            EXPECT_EQ(token, 0) << text.size();
            // Has to end the test on a difference, because the loop below uses the same index for
            // both lists.
            ASSERT_EQ(kept.size(), expected.size()) << text.size();
            // The names are compared after the whole text has been read, when a name whose memory
            // had been reused would show.
            for (size_t k = 0; k < kept.size(); ++k)
                EXPECT_EQ(std::string(kept[k]), expected[k]) << text.size() << " " << k;
            EXPECT_EQ(state.tracker.offset, text.size());
        }
    }

    TEST(Scanner, lineBreaksAdvanceTheLine)
    {
        struct Case
        {
            const char* text;
            uint32_t line;
        };
        const Case cases[] = {
            {"a\r\n\r\nb", 3},
            {"a\n\nb", 3},
            {"a \\ \nb", 2},
            {"a /* \n\n */ b", 3},
            {"a // x\nb", 2},
        };
        for (const Case& c : cases)
        {
            Scan result;
            scan(result, c.text, NEW);
            EXPECT_EQ(result.line, c.line) << c.text;
            EXPECT_EQ(result.tokens.size(), 2u) << c.text;
        }
    }

    // A word is a keyword when its own mask shares a bit with the one asked for, and case matters.
    // The bare numbers ask for bits outside the three syntaxes scanned elsewhere: control is a
    // keyword under 16, yet it scans as an identifier under OLD, NEW and PROPERTY.
    TEST(Scanner, keywordsByMask)
    {
        EXPECT_TRUE(ZEPH::isKeyword("int", ZEPH::SYNTAX_NEW));
        EXPECT_TRUE(ZEPH::isKeyword("struct", ZEPH::SYNTAX_NEW));
        EXPECT_FALSE(ZEPH::isKeyword("struct", ZEPH::SYNTAX_OLD));
        EXPECT_FALSE(ZEPH::isKeyword("Int", ZEPH::SYNTAX_NEW | ZEPH::SYNTAX_OLD));
        EXPECT_TRUE(ZEPH::isKeyword("control", 16));
        EXPECT_FALSE(ZEPH::isKeyword("x", 0xff));
        ASSERT_NE(ZEPH::lookupKeyword("deadlock", 8), nullptr);
        EXPECT_EQ(ZEPH::lookupKeyword("deadlock", 8)->token, T_DEADLOCK);
    }

    struct KeywordGroup
    {
        // The syntaxes in which the words are keywords: 1 older, 2 current,
        // 4 queries; 0 for reserved words that are never keywords.
        int32_t syntaxes;
        // Each word with the token it gives where it is a keyword. For a group with mask 0 the
        // token is not used, since the expectation is then an identifier.
        std::vector<std::pair<const char*, int>> words;
    };

    // Scans each word alone under all three syntaxes, so both directions are checked: a keyword is
    // recognised where it belongs and reads as a plain identifier elsewhere. With mask 6, forall
    // must give T_FORALL under NEW and PROPERTY but T_ID under OLD.
    TEST(Scanner, everyKeywordInItsSyntaxesOnly)
    {
        const KeywordGroup groups[] = {
            {7, {{"and", T_KW_AND}, {"or", T_KW_OR}, {"not", T_KW_NOT}, {"imply", T_KW_IMPLY},
                 {"int", T_INT}, {"scalar", T_SCALAR}, {"true", T_TRUE}, {"false", T_FALSE},
                 {"system", T_SYSTEM}}},
            {3, {{"bool", T_BOOL}, {"clock", T_CLOCK}, {"chan", T_CHAN}, {"void", T_VOID},
                 {"const", T_CONST}, {"urgent", T_URGENT}, {"broadcast", T_BROADCAST},
                 {"priority", T_PRIORITY}, {"process", T_PROCESS}, {"state", T_STATE},
                 {"commit", T_COMMIT}, {"init", T_INIT}, {"branch", T_BRANCH},
                 {"trans", T_TRANS}, {"guard", T_GUARD}, {"sync", T_SYNC}, {"assign", T_ASSIGN}}},
            {2, {{"meta", T_META}, {"struct", T_STRUCT}, {"typedef", T_TYPEDEF}, {"for", T_FOR},
                 {"while", T_WHILE}, {"do", T_DO}, {"if", T_IF}, {"else", T_ELSE},
                 {"return", T_RETURN}, {"assert", T_ASSERT}, {"default", T_DEFAULT},
                 {"select", T_SELECT}, {"progress", T_PROGRESS}, {"gantt", T_GANTT},
                 {"IO", T_IO}, {"LABELS", T_LABELS}, {"before_update", T_BEFORE},
                 {"after_update", T_AFTER}}},
            {6, {{"forall", T_FORALL}, {"exists", T_EXISTS}, {"sum", T_SUM}, {"cos", T_COS},
                 {"sin", T_SIN}, {"exp", T_EXP}, {"log", T_LOG}, {"sqrt", T_SQRT},
                 {"random", T_RANDOM}}},
            {4, {{"Pr", T_PROBA}, {"sat", T_SCENARIO}, {"sup", T_SUP}, {"inf", T_INF},
                 {"simulate", T_SIMULATE}, {"deadlock", T_DEADLOCK}, {"Pmax", T_PMAX}}},
            {0, {{"control", T_CONTROL}, {"control_t", T_CONTROL_T},
                 {"simulation", T_SIMULATION}, {"refinement", T_REFINEMENT},
                 {"consistency", T_CONSISTENCY}, {"specification", T_SPECIFICATION},
                 {"implementation", T_IMPLEMENTATION}, {"break", T_BREAK},
                 {"continue", T_CONTINUE}, {"switch", T_SWITCH}, {"case", T_CASE},
                 {"M", 'M'}, {"Const", T_CONST}}},
        };
        for (const KeywordGroup& group : groups)
            for (const auto& [word, token] : group.words)
                for (int32_t syntax : {OLD, NEW, PROPERTY})
                {
                    // The group masks use just the bits 1, 2 and 4, so the guiding bit in OLD and
                    // NEW must not overlap them, or a word would be expected in the wrong syntax.
                    int expected = (group.syntaxes & syntax) != 0 ? token : T_ID;
                    // The word const is the one keyword whose token depends on the syntax, so it
                    // is corrected here and needs no group of its own.
                    if (expected == T_CONST && (syntax & ZEPH::SYNTAX_OLD) != 0)
                        expected = T_OLDCONST;
                    Scan result;
                    scan(result, word, syntax);
                    // The scan shows an identifier's first 12 characters.
                    std::string shown = name(expected);
                    if (expected == T_ID)
                        shown += " " + std::string(word).substr(0, 12);
                    EXPECT_EQ(result.tokens, std::vector<std::string>{shown})
                        << word << " in syntax " << syntax;
                }
    }
}
