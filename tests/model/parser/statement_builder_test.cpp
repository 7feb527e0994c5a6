/*
 * Parses short declaration texts into a system and checks the errors, symbols, types and statement
 * trees that result. The parser calls the builder, which fills the system it was given, and the
 * tests read from both: errors and functions from the system, visible names from the builder. A
 * fixture object serves one test, so nothing declared in one is seen in another, but several
 * parses within a test share the same state. Two table-driven suites cover faults in declarations
 * and in functions, and one test calls the builder without the parser.
 */
#include "model/core/statement.h"
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <memory>

#include <sstream>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    class StatementBuilderTest : public ::testing::Test
    {
    protected:
        // Must stay ahead of the builder, which is constructed with its address; members are built
        // in the order of declaration and destroyed in reverse.
        TimedAutomataSystem system;
        SystemBuilder builder{&system};

        // Returns the parser's result, which says whether the parse came through and not whether
        // the text was correct: faults that are reported and recovered from still give 0. Tests
        // therefore check the error list as well. The last argument is the path that reappears in
        // located messages as "in decl".
        int declare(const char* text)
        {
            return parseTextPart(text, &builder, true, S_DECLARATION, "decl");
        }

        // The texts without positions, for tests where the place of a fault does not matter.
        std::vector<std::string> messages() const
        {
            std::vector<std::string> all;
            for (const auto& d : system.getErrors())
                all.push_back(d.message);
            return all;
        }

        // Uses the stream output of the error, which adds path, lines and columns to the message.
        // Lines count from 1 but columns from 0, and the end column lies just behind the marked
        // text.
        std::string located(size_t i) const
        {
            std::ostringstream out;
            out << system.getErrors().at(i);
            return out.str();
        }

        // Looks the name up from the scope the builder is in at that moment. After a parse this
        // tells whether the scopes of functions and blocks have been left, since their names must
        // no longer resolve.
        bool declared(const std::string& name)
        {
            sym_t symbol;
            return builder.resolve(name, symbol);
        }

        // Uses EXPECT because the ASSERT macros of gtest need a function returning void; a missing
        // name is recorded as a failure and the test goes on.
        type_t typeOf(const std::string& name)
        {
            sym_t symbol;
            EXPECT_TRUE(builder.resolve(name, symbol)) << name;
            return symbol.getType();
        }

        // Returns the first function of that name, so the second of two with equal names has to be
        // taken from the list directly.
        funrec_t& function(const std::string& name)
        {
            for (funrec_t& f : system.getGlobals().functions)
                if (f.uid.getName() == name)
                    return f;
            ADD_FAILURE() << "no function " << name;
            return system.getGlobals().functions.front();
        }
    };

    // The error is placed on c, the token that does not fit: it starts at column 13 when counting
    // from 0. By then b is already a complete declarator and is kept, while c is skipped up to the
    // semicolon and d is read normally.
    TEST_F(StatementBuilderTest, syntaxErrorInADeclarationListRecoversAtTheSemicolon)
    {
        ASSERT_EQ(declare("int a; int b c; int d;"), 0);
        ASSERT_EQ(system.getErrors().size(), 1u);
        EXPECT_EQ(located(0), "$syntax_error: $unexpected identifier, $expecting ';' $or ',' in decl "
                              "at line 1 column 13 to line 1 column 14");
        EXPECT_TRUE(declared("a"));
        EXPECT_TRUE(declared("b"));
        EXPECT_FALSE(declared("c"));
        EXPECT_TRUE(declared("d"));
    }

    // A declaration text with the full located messages it must give, in the order they are
    // reported. An empty list marks a text that is accepted.
    struct DeclarationErrorCase
    {
        const char* text;
        std::vector<std::string> errors;
    };

    // Joins the fixture with a parameter interface, so that the table-driven cases use the same
    // helpers as the single tests.
    class DeclarationErrorTest : public StatementBuilderTest,
                                 public ::testing::WithParamInterface<DeclarationErrorCase>
    {
    };

    // The parse must return 0 in every case here, as these are faults of meaning that the builder
    // reports while the grammar accepts the text.
    TEST_P(DeclarationErrorTest, reportsEachFaultAtItsPosition)
    {
        const DeclarationErrorCase& c = GetParam();
        ASSERT_EQ(declare(c.text), 0);
        std::vector<std::string> all;
        for (size_t i = 0; i < system.getErrors().size(); ++i)
            all.push_back(located(i));
        EXPECT_EQ(all, c.errors);
    }

    // The marked range shows what a message is about: for c[2] it runs from 10 to 14 over name and
    // brackets, for x = 1 from 6 to 11 over name and initialiser, and for a[bool] from 5 to 11
    // over the brackets alone. One text may give several messages: a clock with an initialiser
    // inside a function breaks two rules at the same range, and the struct with a constant field
    // is also reported at s for lacking an initialiser.
    INSTANTIATE_TEST_SUITE_P(
        Faults, DeclarationErrorTest,
        ::testing::Values(
            DeclarationErrorCase{"const int c;",
                                 {"$Constants_must_have_an_initialiser in decl at line 1 column 10 "
                                  "to line 1 column 11"}},
            DeclarationErrorCase{"const int c[2];",
                                 {"$Constants_must_have_an_initialiser in decl at line 1 column 10 "
                                  "to line 1 column 14"}},
            DeclarationErrorCase{"clock x = 1;",
                                 {"$Cannot_have_initialiser in decl at line 1 column 6 to line 1 "
                                  "column 11"}},
            DeclarationErrorCase{"typedef int T;\ntypedef bool T;",
                                 {"$Duplicate_definition_of T in decl at line 2 column 13 to line "
                                  "2 column 14"}},
            DeclarationErrorCase{"struct { const int a; clock b; } s;",
                                 {"$Constant_fields_not_allowed_in_struct in decl at line 1 column "
                                  "19 to line 1 column 20",
                                  "$Invalid_type_in_structure in decl at line 1 column 28 to line 1 "
                                  "column 29",
                                  "$Constants_must_have_an_initialiser in decl at line 1 column 33 "
                                  "to line 1 column 34"}},
            DeclarationErrorCase{"int a[bool];",
                                 {"$Array_must_be_defined_over_an_integer_range_or_a_scalar_set in "
                                  "decl at line 1 column 5 to line 1 column 11"}},
            DeclarationErrorCase{"int b2[int]; int b3[scalar[2]]; int b4[int[0,1]];", {}},
            DeclarationErrorCase{"void f() {\n  clock x;\n}",
                                 {"$Type_is_not_allowed_in_functions in decl at line 2 column 8 to "
                                  "line 2 column 9"}},
            DeclarationErrorCase{"void f() { clock x = 0; }",
                                 {"$Cannot_have_initialiser in decl at line 1 column 17 to line 1 "
                                  "column 22",
                                  "$Type_is_not_allowed_in_functions in decl at line 1 column 17 to "
                                  "line 1 column 22"}},
            DeclarationErrorCase{"int x; int x;",
                                 {"$Duplicate_definition_of x in decl at line 1 column 11 to line 1 "
                                  "column 12"}}),
        korven_test::namedBy(&DeclarationErrorCase::text));

    // One parse covers arrays, records, type names and constants, and an empty error list is
    // required before any type is examined.
    TEST_F(StatementBuilderTest, declaredTypes)
    {
        ASSERT_EQ(declare("int a[3]; const int N = 2; int m[N][3]; "
                          "struct { int x; struct { bool y; } in; int z; } s; "
                          "typedef int[0,5] Rg; Rg q; const Rg cq = 1;"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});

        type_t a = typeOf("a");
        ASSERT_EQ(a.getKind(), ARRAY);
        EXPECT_EQ(a.getArraySize().getKind(), RANGE);
        // An array size is kept as a range whose upper bound is an expression that has not been
        // worked out: size 3 becomes "3 - 1" and size N becomes "N - 1", although N is a constant
        // with a known value.
        EXPECT_EQ(a.getArraySize().getRange().second.toString(), "3 - 1");

        type_t m = typeOf("m");
        ASSERT_EQ(m.getKind(), ARRAY);
        EXPECT_EQ(m.getArraySize().getRange().second.toString(), "N - 1");
        // The dimensions nest from left to right: the type of m holds the size N, and its element
        // type is an array with the size 3.
        EXPECT_EQ(m.getSub().getArraySize().getRange().second.toString(), "3 - 1");

        type_t s = typeOf("s");
        ASSERT_EQ(s.getKind(), RECORD);
        ASSERT_EQ(s.getSize(), 3u);
        EXPECT_EQ(s.getLabel(1), "in");
        EXPECT_EQ(s.getChild(1).getKind(), RECORD);
        EXPECT_EQ(s.getChild(1).getSize(), 1u);
        EXPECT_EQ(s.getLabel(2), "z");

        type_t q = typeOf("q");
        // A type name wraps the type it stands for in a label. The kind is then LABEL, while a
        // question with is looks through the wrapper and finds the range.
        EXPECT_EQ(q.getKind(), LABEL);
        EXPECT_EQ(q.getLabel(0), "Rg");
        EXPECT_TRUE(q.is(RANGE));
        type_t cq = typeOf("cq");
        // The constant marker lies outside the label, so code that wants the type name of cq has
        // to step inside first.
        EXPECT_EQ(cq.getKind(), CONSTANT);
        EXPECT_EQ(cq.getChild(0).getKind(), LABEL);

        EXPECT_EQ(typeOf("N").getKind(), CONSTANT);
        // A constant int carries no range, unlike the plain int variable p in the statement test
        // below, whose kind is RANGE.
        EXPECT_FALSE(typeOf("N").is(RANGE));
    }

    // The list takes its type from its entries and not from the array being initialised: a record
    // with one label per entry, empty for the entry without a name and "y" for the named one.
    TEST_F(StatementBuilderTest, initialiserListBuildsARecordTypedList)
    {
        ASSERT_EQ(declare("int l[2] = {1, y: 2};"), 0);
        const varrec_t& l = system.getGlobals().variables.back();
        ASSERT_EQ(l.expr.getKind(), LIST);
        type_t t = l.expr.getType();
        ASSERT_EQ(t.getKind(), RECORD);
        EXPECT_EQ(t.getLabel(0), "");
        EXPECT_EQ(t.getLabel(1), "y");
        EXPECT_EQ(l.expr.getChild(1).getType().getKind(), INT);
    }

    // The parameters start at child 1 of the function type, so two of them give a size of 3. A
    // reference shows as a REF wrapper around the type of the parameter.
    TEST_F(StatementBuilderTest, parametersAndReferences)
    {
        ASSERT_EQ(declare("int f(int &a, bool b) { return a; }"), 0);
        type_t type = function("f").uid.getType();
        ASSERT_EQ(type.getKind(), FUNCTION);
        ASSERT_EQ(type.getSize(), 3u);
        EXPECT_EQ(type.getChild(1).getKind(), REF);
        EXPECT_EQ(type.getChild(2).getKind(), BOOL);
        // Parameters are visible in the body only.
        EXPECT_FALSE(declared("a"));
    }

    // A function text with its expected messages, compared without positions.
    struct FunctionCase
    {
        const char* text;
        std::vector<std::string> errors;
    };

    class FunctionErrorTest : public StatementBuilderTest,
                              public ::testing::WithParamInterface<FunctionCase>
    {
    };

    TEST_P(FunctionErrorTest, reportsTheFunctionFaults)
    {
        const FunctionCase& c = GetParam();
        ASSERT_EQ(declare(c.text), 0);
        EXPECT_EQ(messages(), c.errors);
    }

    // The check for a missing return follows the paths through the body. An if without else and a
    // while loop may both be passed without returning, so a return inside them is not enough; an
    // if with returns in both branches is, and so is a do loop, whose body runs at least once.
    // Calling an earlier function is accepted, but a function calling itself is not.
    INSTANTIATE_TEST_SUITE_P(
        Functions, FunctionErrorTest,
        ::testing::Values(
            FunctionCase{"int f() { }", {"$Return_statement_expected"}},
            FunctionCase{"void f() { }", {}},
            FunctionCase{"int f(int x) { if (x) return 1; }", {"$Return_statement_expected"}},
            FunctionCase{"int f(int x) { if (x) return 1; else return 2; }", {}},
            FunctionCase{"int f(int x) { while (x) return 1; }", {"$Return_statement_expected"}},
            FunctionCase{"int f(int x) { do return 1; while (x); }", {}},
            FunctionCase{"int f(int x) { { return x; } }", {}},
            FunctionCase{"int f() { return f(); }", {"$Recursion_is_not_allowed"}},
            FunctionCase{"int f() { return 1; } int g() { return f(); }", {}},
            FunctionCase{"void f() { return 1; }",
                         {"$return_with_a_value_in_function_returning_void"}},
            FunctionCase{"int f() { return; }",
                         {"$return_with_no_value_in_function_returning_non-void"}},
            FunctionCase{"void f() { } void f() { }", {"$Duplicate_definition_of f"}}),
        korven_test::namedBy(&FunctionCase::text));

    // A second function of the same name is reported but still gets its own entry and body, so the
    // statements in it are processed like any others. It is read from the back of the list because
    // a lookup by name would find the first.
    TEST_F(StatementBuilderTest, duplicateFunctionBodyIsStillBuilt)
    {
        ASSERT_EQ(declare("void f() { } void f() { x; }"), 0);
        ASSERT_EQ(system.getGlobals().functions.size(), 2u);
        const funrec_t& second = system.getGlobals().functions.back();
        ASSERT_NE(second.body, nullptr);
        EXPECT_EQ(second.body->statements.size(), 1u);
    }

    // Views a statement as the expected class while ownership stays with the tree. A null pointer
    // or another class is recorded as a failure and gives null.
    template <typename T>
    T* as(const std::unique_ptr<Statement>& statement)
    {
        auto* result = dynamic_cast<T*>(statement.get());
        EXPECT_NE(result, nullptr);
        return result;
    }

    // The text uses each kind of statement once or twice in a fixed order, and the indexes below
    // follow that order; a line added to the text shifts them.
    TEST_F(StatementBuilderTest, statementTrees)
    {
        ASSERT_EQ(declare("int g; void f(int p) {\n"
                          "  int l = 1;\n"
                          "  for (l = 0; l < 3; l++) g++;\n"
                          "  for (i : int[0,3]) g = i;\n"
                          "  while (g) { int p; p = 1; }\n"
                          "  do g--; while (g > 0);\n"
                          "  if (p) g = 1; else { g = 2; }\n"
                          "  if (p) ;\n"
                          "  assert g == 1;\n"
                          "  return;\n"
                          "}"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        funrec_t& f = function("f");
        ASSERT_NE(f.body, nullptr);
        std::vector<std::unique_ptr<Statement>>& s = f.body->statements;
        // Declarations make no statements: int l = 1 appears among the variables of the function
        // but not here, which leaves eight entries.
        ASSERT_EQ(s.size(), 8u);
        // The list covers loop names and variables of inner blocks as well, but not the parameter
        // p.
        ASSERT_EQ(f.variables.size(), 3u);  // l, i and the inner p
        EXPECT_EQ(f.variables.front().uid.getName(), "l");

        auto* loop = as<ForStatement>(s[0]);
        EXPECT_EQ(loop->init.toString(), "l = 0");
        EXPECT_EQ(loop->condition.toString(), "l < 3");
        EXPECT_EQ(loop->step.toString(), "l++");
        EXPECT_NE(as<ExprStatement>(loop->body), nullptr);

        auto* iteration = as<IterationStatement>(s[1]);
        EXPECT_EQ(iteration->symbol.getName(), "i");
        // The name of a range loop is a constant, so the body can read it but not assign to it.
        EXPECT_EQ(iteration->symbol.getType().getKind(), CONSTANT);
        ASSERT_NE(iteration->body, nullptr);
        // The bound name is visible in the body only.
        EXPECT_EQ(as<ExprStatement>(iteration->body)->expression.getChild(1).getSymbol(),
                  iteration->symbol);

        auto* whileLoop = as<WhileStatement>(s[2]);
        auto* block = as<BlockStatement>(whileLoop->body);
        // The declaration of p inside the braces adds no entry, so the assignment is the single
        // statement.
        ASSERT_EQ(block->statements.size(), 1u);
        // The inner p hides the parameter inside the block.
        sym_t innerP = as<ExprStatement>(block->statements[0])->expression.getChild(0).getSymbol();
        EXPECT_EQ(innerP.getType().getKind(), RANGE);
        // The parameter is the first symbol in the scope of the body. Comparing symbols and not
        // names is what tells the two apart, since both are called p.
        EXPECT_NE(innerP, f.body->scope.getSymbol(0));

        auto* doLoop = as<DoWhileStatement>(s[3]);
        EXPECT_EQ(doLoop->condition.toString(), "g > 0");

        auto* ifElse = as<IfStatement>(s[4]);
        EXPECT_NE(ifElse->elseBranch, nullptr);
        EXPECT_NE(as<BlockStatement>(ifElse->elseBranch), nullptr);
        auto* ifOnly = as<IfStatement>(s[5]);
        // A missing else is a null pointer, whereas the lone semicolon checked next is a statement
        // object of its own.
        EXPECT_EQ(ifOnly->elseBranch, nullptr);
        EXPECT_NE(as<EmptyStatement>(ifOnly->thenBranch), nullptr);

        EXPECT_NE(as<AssertStatement>(s[6]), nullptr);
        // A return without a value is told by an empty expression.
        EXPECT_TRUE(as<ReturnStatement>(s[7])->value.empty());

        EXPECT_FALSE(declared("i"));
        EXPECT_FALSE(declared("l"));
        EXPECT_FALSE(declared("p"));
    }

    TEST_F(StatementBuilderTest, blocksLeftOpenBySyntaxErrorsDoNotLeaveFrames)
    {
        // The error inside the inner block's declarations is taken by the
        // body's statement list, so the inner block is never closed and its
        // closing brace ends the function; the last brace then ends the parse.
        ASSERT_EQ(declare("void f(int p) { { int y = ; } }"), -1);
        // The parse fails at the last brace without a second message, so the result of -1 is the
        // sole sign of it.
        EXPECT_EQ(messages(), std::vector<std::string>{"$syntax_error: $unexpected ';'"});
        EXPECT_FALSE(declared("p"));
        EXPECT_FALSE(declared("y"));
        // The inner block was never closed and so was not added to the body, which stays empty.
        ASSERT_EQ(function("f").body->statements.size(), 0u);

        // Later functions see the global frame again.
        system.clearErrors();
        ASSERT_EQ(declare("int q; int g() { return p; }"), 0);
        // Had the frame of f been left in place, p would resolve to its old parameter and no
        // message would appear.
        EXPECT_EQ(messages(), std::vector<std::string>{"$Unknown_identifier: p"});
    }

    // Calls the builder as a parser would. Each type call stands just before the declaration it is
    // for: int before the parameter p, void before the function h.
    TEST_F(StatementBuilderTest, builderOperationsOnTheirOwn)
    {
        builder.typeInt(0);
        builder.declParameter("p", false);
        builder.typeVoid();
        builder.declFuncBegin("h");
        builder.blockBegin();
        builder.blockBegin();
        EXPECT_TRUE(declared("p"));
        // Ends the function while two blocks are still open. They must be dropped along with it,
        // otherwise the scope would remain inside h and p would still be found.
        builder.declFuncEnd();
        EXPECT_FALSE(declared("p"));

        EXPECT_THROW(builder.breakStatement(), NotSupportedException);
        // Catches by hand, since EXPECT_THROW checks the class of the exception but not its text,
        // which names the operation.
        try
        {
            builder.switchStatement();
        }
        catch (const NotSupportedException& e)
        {
            EXPECT_STREQ(e.what(), "switchStatement is not supported");
        }
        // With no block open there is nothing to close. This also shows that the two blocks begun
        // above are gone, as one of them would otherwise be closed here.
        EXPECT_THROW(builder.blockEnd(), std::logic_error);
    }

    // Three types called T stand in three nested scopes, and a duplicate is reported just within
    // one scope. The variable b must take the T of the function body: the label alone would fit
    // all three, so the check for BOOL is what rules out the int versions.
    TEST_F(StatementBuilderTest, typeNameInANestedBlockMayRepeatAnOuterOne)
    {
        ASSERT_EQ(declare("typedef int T; void f() { typedef bool T; T b; { typedef int T; } }"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(function("f").variables.front().uid.getType().getLabel(0), "T");
        EXPECT_TRUE(function("f").variables.front().uid.getType().is(BOOL));
    }
}
