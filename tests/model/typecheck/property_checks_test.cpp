/*
 * Checks which diagnostics properties draw, at which part of the query, and which type a
 * well-formed one ends up with. Query texts go through the parser into a builder that takes each
 * finished query off its stack, checks it and keeps it for the test to inspect. Forms that the
 * scanner cannot read are built node by node, with made-up positions mapped to labels so that
 * their diagnostics read alike. Both ways use the builder's checker and one shared system, whose
 * model has to be read before the builder is created and whose errors stay until they are cleared.
 */
#include "checked_model.h"

#include "model/parser/parser.h"
#include "model/parser/system_builder.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // b bool, i int, x and y clocks, c chan, v a non-constant int; P and Q are
    // processes, N a constant.
    const char* const declarations =
        "clock x, y;\n"
        "int i, v;\n"
        "bool b, p, q;\n"
        "chan c;\n"
        "const int N = 10;\n"
        "process T() { state s; init s; }\n"
        "P = T();\n"
        "Q = T();\n"
        "system P, Q;\n";

    // Takes each query the grammar completes off the stack and checks it,
    // the way the model checker's property builder does, with names
    // resolved in the model read before.
    class QueryChecker : public SystemBuilder
    {
    public:
        // The base class and the checker get the same system, so names found while parsing are
        // typed against the same declarations, and errors from both end up in one list.
        explicit QueryChecker(TimedAutomataSystem* system) : SystemBuilder(system), checker(system) {}

        void property() override
        {
            // Index 0 is the top of the stack, the same element that the pop below removes, so it
            // has to be taken first.
            expr_t query = getFragments()[0];
            getFragments().pop();
            checker.checkProperty(query);
            // Kept even if the check failed, so the number of entries tells how many queries the
            // grammar completed, not how many were correct.
            queries.push_back(query);
        }

        // Public so that tests can check nodes they built themselves, without parser or stack.
        TypeChecker checker;
        std::vector<expr_t> queries;
    };

    class PropertyChecks : public CheckedModel
    {
    protected:
        // A pointer, because the builder can only be constructed once SetUp has read the
        // declarations.
        std::unique_ptr<QueryChecker> builder;

        void SetUp() override
        {
            read(declarations);
            builder = std::make_unique<QueryChecker>(&system);
        }

        // The diagnostics of one query point into its text.
        int check(const std::string& text)
        {
            // Diagnostics of a query count positions within the query text. Without this the
            // quoted parts would be cut from the declarations read in SetUp.
            model = text;
            // The result is about the grammar alone: the tests expect 0 for queries with type
            // errors, and -1 for text that does not parse.
            return parsePropertyText(text.c_str(), builder.get());
        }
    };

    // A query and what it draws; FORMULA as type when it draws nothing.
    struct QueryCase
    {
        const char* query;
        // In the order in which the checker reports them, each as "message @ part of the query".
        std::vector<std::string> errors;
        node_kind_t type = FORMULA;
    };

    void PrintTo(const QueryCase& c, std::ostream* out)
    {
        *out << c.query;
    }

    std::string caseName(const ::testing::TestParamInfo<QueryCase>& info)
    {
        // Query texts hold blanks and brackets, which googletest does not accept in test names, so
        // the index is used: the first row of each table is "case0". The prefix of the
        // instantiation keeps the tables apart.
        return "case" + std::to_string(info.index);
    }

    class QueryDiagnostics : public PropertyChecks, public ::testing::WithParamInterface<QueryCase>
    {
    };
}  // namespace

// Runs each row of the three tables below through the parser. A row holds one query and its full
// list of diagnostics; the type is compared only where that list is empty.
TEST_P(QueryDiagnostics, reportsAtTheFaultyPart)
{
    const QueryCase& c = GetParam();
    // A query with type errors still parses, so 0 is expected for faulty rows as well.
    EXPECT_EQ(check(c.query), 0);
    // The order of the checks is part of the expectation. For "Pr[c<=v](x U c)" it is the clock c,
    // the left condition x, the bound v, then the right condition c. Comparing two probabilities
    // tests both clocks first, then bound and condition of the left one, then those of the right
    // one. Reordering the checks in the checker breaks these rows even if the same faults are
    // found.
    EXPECT_EQ(errors(), c.errors);
    // ASSERT rather than EXPECT, because the first entry is read below and must exist.
    ASSERT_EQ(builder->queries.size(), 1u);
    // An operand left on the stack by an error path would be mixed into the next query, so the
    // stack must be empty for faulty queries too.
    EXPECT_TRUE(builder->getFragments().empty());
    if (c.errors.empty())
    {
        EXPECT_EQ(builder->queries[0].getType().getKind(), c.type);
    }
}

// Typing of path formulas, sup and inf, probabilities, expectations,
// simulations and MITL.
INSTANTIATE_TEST_SUITE_P(
    Typing, QueryDiagnostics,
    ::testing::Values(
        QueryCase{"E<> (x > 3 && b)", {}}, QueryCase{"A[] i + 1", {}}, QueryCase{"p --> x < 3", {}},
        QueryCase{"A[p W q]", {}},
        QueryCase{"A[] (p && A<> q)", {"$Nesting_of_path_quantifiers_is_not_allowed @ p && A<> q"}},
        QueryCase{"E<> c", {"$Type_error @ E<> c"}}, QueryCase{"A[p U c]", {"$Type_error @ A[p U c]"}},
        QueryCase{"c --> p", {"$Type_error @ c --> p"}},
        // bounds of variables
        QueryCase{"sup{b}: x, i", {}}, QueryCase{"inf: x", {}}, QueryCase{"sup: i + N, x", {}},
        QueryCase{"sup{b}: i++", {"$Expression_must_be_side-effect_free @ i++"}},
        QueryCase{"sup{x + 1}: i", {"$Boolean_expected @ x + 1"}},
        QueryCase{"sup{b}: c", {"$Type_error: sup and inf take integer expressions and single clocks, not c @ c"}},
        QueryCase{"inf{b}: i, c, 1.5", {"$Type_error: sup and inf take integer expressions and single clocks, not c @ c"}},
        QueryCase{"sup: x - y", {"$Type_error: sup and inf take integer expressions and single clocks, not x - y @ x - y"}},
        // a clock plus an integer has a clock's type but is no clock a zone
        // bounds; a choice between clocks is one of them
        QueryCase{"sup{b}: x + 1", {"$Type_error: sup and inf take integer expressions and single clocks, not x + 1 @ x + 1"}},
        QueryCase{"inf: i, N - 1 + y", {"$Type_error: sup and inf take integer expressions and single clocks, not N - 1 + y @ N - 1 + y"}},
        QueryCase{"sup: b ? x : y - 2", {"$Type_error: sup and inf take integer expressions and single clocks, not b ? x : y - 2 @ b ? x : y - 2"}},
        QueryCase{"inf{p}: b ? x : (q ? y : x), i", {}},
        // probabilities: quantity, computable bound, conditions
        QueryCase{"Pr[x<=N](<> p) >= 0.5", {}}, QueryCase{"Pr[<=10]([] p) <= 0.25", {}},
        QueryCase{"Pr[#<=10]([] x < 3) >= 0.5", {}},
        QueryCase{"Pr[<=v](<> p) >= 0.5", {"$Must_be_computable_at_compile_time @ v"}},
        QueryCase{"Pr[c<=v](<> p) >= 0.5",
                  {"$Clock_expected @ c", "$Must_be_computable_at_compile_time @ v"}},
        QueryCase{
            "Pr[c<=v](<> x) >= 0.5",
            {"$Clock_expected @ c", "$Must_be_computable_at_compile_time @ v", "$Boolean_expected @ x"}},
        QueryCase{"Pr[<=10](<> p)", {}}, QueryCase{"Pr[<=10]([] p)", {}}, QueryCase{"Pr[x<=10](p U q)", {}},
        QueryCase{"Pr[i<=10](<> p)", {"$Clock_expected @ i"}},
        QueryCase{"Pr[<=10](<> c)", {"$Boolean_expected @ c"}},
        QueryCase{"Pr[c<=v](x U c)",
                  {"$Clock_expected @ c", "$Boolean_expected @ x", "$Must_be_computable_at_compile_time @ v",
                   "$Boolean_expected @ c"}},
        QueryCase{"Pr[<=10](<> p) >= Pr[x<=N]([] q)", {}},
        QueryCase{"Pr[<=10](<> p) >= Pr[c<=10]([] q)", {"$Clock_expected @ c"}},
        QueryCase{
            "Pr[i<=v](<> c) >= Pr[c<=v](<> x)",
            {"$Clock_expected @ i", "$Clock_expected @ c", "$Must_be_computable_at_compile_time @ v",
             "$Boolean_expected @ c", "$Must_be_computable_at_compile_time @ v", "$Boolean_expected @ x"}},
        QueryCase{"E[<=100; 50](max: i)", {}}, QueryCase{"E[x<=N; N](min: x)", {}},
        QueryCase{"E[<=v; 50](max: c)", {"$Must_be_computable_at_compile_time @ v", "$Integer_expected @ c"}},
        QueryCase{"E[c<=100; v](min: i)", {"$Clock_expected @ c", "$Must_be_computable_at_compile_time @ v"}},
        // a clock plus an integer is a value over time, but no clock to
        // bound a run by
        QueryCase{"E[<=100; 50](max: x + i)", {}}, QueryCase{"E[<=100; 50](min: x - 20)", {}},
        // every value over clocks and integers that moves one way along a
        // delay: differences, sums, multiples, negations and choices, a
        // choice between a clock and an integer too
        QueryCase{"E[<=100; 50](max: x - y)", {}}, QueryCase{"E[<=100; 50](max: P.s + x - y)", {}},
        QueryCase{"E[<=100; 50](max: x + y)", {}}, QueryCase{"E[<=100; 50](min: -x)", {}},
        QueryCase{"E[<=100; 50](max: 2 * (x - y) - i * y / 3)", {}},
        QueryCase{"E[<=100; 50](max: x * -1.5)", {}}, QueryCase{"E[<=100; 50](max: -(x - y))", {}},
        QueryCase{"E[<=100; 50](max: b ? x : y + 1)", {}}, QueryCase{"E[<=100; 50](max: b ? x : 0)", {}},
        QueryCase{"E[<=100; 50](max: b ? x - y : 2.5)", {}},
        // a product of clocks or a function of one can peak inside a delay
        QueryCase{"E[<=100; 50](max: x * y)", {"$Integer_expected @ x * y"}},
        QueryCase{"E[<=100; 50](min: sqrt(x))", {"$Integer_expected @ sqrt(x)"}},
        QueryCase{"E[<=100; 50](max: i / x)", {"$Integer_expected @ i / x"}},
        QueryCase{"E[<=100; 50](max: b ? x * x : 1)", {"$Integer_expected @ b ? x * x : 1"}},
        QueryCase{"simulate 10 [<=100] {x - y, -x, b ? x : 0, x * y, sqrt(x)}", {}},
        QueryCase{"simulate 10 [<=100] {b ? x : c}", {"$Incompatible_arguments_to_inline_if @ b ? x : c"}},
        QueryCase{"Pr[x + i<=10](<> p)", {"$Clock_expected @ x + i"}},
        QueryCase{"E[x - 1<=N; N](max: x)", {"$Clock_expected @ x - 1"}},
        QueryCase{"simulate 10 [x + 0<=N] {x + i}", {"$Clock_expected @ x + 0"}},
        QueryCase{"E[<=100; 50](avg: x)", {"min or max expected @ E[<=100; 50](avg: x)"}},
        QueryCase{"E[c<=100; 50](avg: x)", {"min or max expected @ E[c<=100; 50](avg: x)"}},
        // simulations: every test stops but the one of the stop condition
        QueryCase{"simulate 10 [<=100] {x, i, 1.5 * i}", {}}, QueryCase{"simulate 10 [x<=N] {i} : 2 : b", {}},
        QueryCase{"simulate 10 [<=100] {c}", {"$Integer_or_clock_expected @ c"}},
        QueryCase{"simulate 10 [<=100] {i, c, c}", {"$Integer_or_clock_expected @ c"}},
        QueryCase{"simulate 10 [c<=v] {c}", {"$Clock_expected @ c"}},
        QueryCase{"simulate 10 [<=v] {c}", {"$Must_be_computable_at_compile_time @ v"}},
        QueryCase{"simulate 10 [<=N * 1.5] {i}",
                  {"$Integer_expected: the time bound of the runs must be a whole number, not N * 1.500000 @ N * 1.5"}},
        QueryCase{"simulate 10 [<=100] {i} : x", {"$Boolean_expected @ x"}},
        QueryCase{"simulate 10 [<=100] {c} : x", {"$Boolean_expected @ x"}},
        QueryCase{"simulate 10 [<=100] {i = 2}", {"$Property_must_be_side-effect_free @ i = 2"}},
        QueryCase{"simulate 10 [<=100] {i} : 1 : i++", {"$Property_must_be_side-effect_free @ i++"}},
        // MITL atoms need only be well typed
        QueryCase{"MITL (p U[2;5] q)", {}}, QueryCase{"MITL (c R[0;3] (X x))", {}},
        QueryCase{"MITL (p U[2;5] (i + c))", {"$Type_error @ i + c"}},
        // a window that ends before it starts, alone or nested
        QueryCase{"MITL (p U[3;3] q)", {}},
        QueryCase{"MITL (p U[4;2] q)", {"$Empty_time_interval @ (p U[4;2] q)"}},
        QueryCase{"MITL ((p R[5;3] q) \\/ p)", {"$Empty_time_interval @ (p R[5;3] q)"}}),
    caseName);

// The property checks after typing: side effects, formulas and nesting.
INSTANTIATE_TEST_SUITE_P(
    Checks, QueryDiagnostics,
    ::testing::Values(QueryCase{"E<> (i = 1)", {"$Property_must_be_side-effect_free @ E<> (i = 1)"}},
                      QueryCase{"A[] ((p || q) and A<> x > 2)",
                                {"$Nesting_of_path_quantifiers_is_not_allowed @ (p || q) and A<> x > 2"}},
                      // queries whose operands are not conditions are no nesting
                      QueryCase{"Pr[<=10](<> p) >= 0.5", {}}, QueryCase{"Pr[<=10](p U q)", {}},
                      QueryCase{"Pr[<=10](<> p) >= Pr[<=10]([] q)", {}},
                      QueryCase{"E[<=100; 50](max: x)", {}}, QueryCase{"simulate 10 [<=100] {x} : 1 : b", {}},
                      QueryCase{"sup: x", {}}, QueryCase{"inf{b}: x", {}},
                      QueryCase{"MITL (p U[2;5] q)", {}}),
    caseName);

// Bounds and numbers of runs are whole numbers: a real one is refused,
// whichever query holds it, at the literal, by a message that names the
// number and what it bounds; a bound that is not computable is reported
// once.
INSTANTIATE_TEST_SUITE_P(
    WholeBounds, QueryDiagnostics,
    ::testing::Values(
        QueryCase{"Pr[<=7.5](<> p)",
                  {"$Integer_expected: the time bound of the runs must be a whole number, not 7.500000 @ 7.5"}},
        QueryCase{"Pr[x<=7.5](p U q)",
                  {"$Integer_expected: the clock bound of the runs must be a whole number, not 7.500000 @ 7.5"}},
        QueryCase{"Pr[<=7.5]([] p) >= 0.5",
                  {"$Integer_expected: the time bound of the runs must be a whole number, not 7.500000 @ 7.5"}},
        QueryCase{"Pr[#<=N / 2.0](<> p) >= 0.5",
                  {"$Integer_expected: the step bound of the runs must be a whole number, not N / 2.000000 @ N / 2.0"}},
        QueryCase{"Pr[<=7.5](<> p) >= Pr[<=10]([] q)",
                  {"$Integer_expected: the time bound of the runs must be a whole number, not 7.500000 @ 7.5"}},
        QueryCase{"Pr[<=10](<> p) >= Pr[x<=2.5]([] q)",
                  {"$Integer_expected: the clock bound of the runs must be a whole number, not 2.500000 @ 2.5"}},
        QueryCase{"E[<=7.5; 10](max: i)",
                  {"$Integer_expected: the time bound of the runs must be a whole number, not 7.500000 @ 7.5"}},
        QueryCase{"E[<=7; 2.5](max: i)",
                  {"$Integer_expected: the number of runs must be a whole number, not 2.500000 @ 2.5"}},
        QueryCase{"E[<=0.5; 2.5](min: x)",
                  {"$Integer_expected: the time bound of the runs must be a whole number, not 0.500000 @ 0.5",
                   "$Integer_expected: the number of runs must be a whole number, not 2.500000 @ 2.5"}},
        QueryCase{"E[<=v; 2.5](max: i)",
                  {"$Must_be_computable_at_compile_time @ v",
                   "$Integer_expected: the number of runs must be a whole number, not 2.500000 @ 2.5"}},
        QueryCase{"simulate 10 [<=7.5] {i}",
                  {"$Integer_expected: the time bound of the runs must be a whole number, not 7.500000 @ 7.5"}},
        QueryCase{"simulate 10 [#<=7.5] {i}",
                  {"$Integer_expected: the step bound of the runs must be a whole number, not 7.500000 @ 7.5"}},
        QueryCase{"Pr[<=N * 2](<> p) >= Pr[x<=N + 1]([] q)", {}},
        QueryCase{"E[<=N; N - 2](max: i)", {}}),
    caseName);

// Reads two queries in one call, so the builder is notified twice and both reports collect in one
// list. If the refused aggregate left its operand x on the stack, the final test for an empty
// stack would fail.
TEST_F(PropertyChecks, anUnknownAggregateLeavesNoOperandBehind)
{
    // The placeholder is taken as the query; the next query is read as
    // written.
    EXPECT_EQ(check("E[<=100; 50](avg: x)\nE<> c"), 0);
    // Both reports are quoted from the same two-line text, so the second shows that positions keep
    // counting across the line break.
    EXPECT_EQ(errors(), (std::vector<std::string>{"min or max expected @ E[<=100; 50](avg: x)",
                                                  "$Type_error @ E<> c"}));
    EXPECT_EQ(builder->queries.size(), 2u);
    EXPECT_TRUE(builder->getFragments().empty());
}

TEST_F(PropertyChecks, formsWithoutKeywordsCannotBeWritten)
{
    // The scanner has no keywords for the control, simulation, refinement
    // and timed I/O forms: their first word is read as a name.
    for (const char* text : {"control: E<> p", "simulation: P <= Q", "refinement: P <= Q", "specification: P",
                             "implementation: P", "consistency: P", "control_t*: E<> p"})
    {
        // The loop reuses one system, and the test below looks at the first message, which has to
        // come from the current text.
        system.clearErrors();
        EXPECT_EQ(check(text), -1) << text;
        std::vector<std::string> messages = checked::messages(system.getErrors());
        // Stops here when there is no message, since taking the front of an empty vector is
        // undefined.
        ASSERT_FALSE(messages.empty()) << text;
        // The expected name is the text up to the first colon or star: "control_t*: E<> p" gives
        // "control_t". Just the first message is compared, so that later ones may follow from it.
        EXPECT_EQ(messages.front(), "$Unknown_identifier: " +
                                        std::string(text).substr(0, std::string(text).find_first_of(":*")))
            << text;
    }
}

namespace
{
    // Property nodes built directly, each at a position of its own, so that
    // a diagnostic names the node it points at.
    class DirectNodes : public PropertyChecks
    {
    protected:
        // Start position of each node to the text shown for it. This stands in for the source
        // text, which nodes built by hand do not have.
        std::map<uint32_t, std::string> labels;
        uint32_t next = 100000;

        // Hands out a fresh start for every call, 10 apart, while nodes span a single position:
        // the first two get 100000 and 100010. No two nodes of a test share a start, so a
        // diagnostic leads back to one label.
        uint32_t place(const std::string& label)
        {
            uint32_t start = next;
            next += 10;
            labels[start] = label;
            return start;
        }

        // Every call makes a new node, so two uses of one name share a label but not a position.
        // The name must be a global of the declarations read in SetUp.
        expr_t id(const std::string& name)
        {
            sym_t symbol;
            EXPECT_TRUE(system.getGlobals().frame.resolve(name, symbol)) << name;
            uint32_t at = place(name);
            return expr_t::createIdentifier(symbol, at, at + 1);
        }

        expr_t constant(int32_t value)
        {
            uint32_t at = place(std::to_string(value));
            expr_t e = expr_t::createConstant(value, at, at + 1);
            // The type is set by hand, so the constant is an int from the start; a test that needs
            // another type overwrites it afterwards.
            e.setType(type_t::createPrimitive(INT));
            return e;
        }

        // The label is free text and is not compared with the children. It should spell the
        // expression as a query would, because the expected diagnostics quote it.
        expr_t node(node_kind_t kind, const std::vector<expr_t>& children, const std::string& label)
        {
            uint32_t at = place(label);
            return expr_t::createNary(kind, children, at, at + 1);
        }

        expr_t list(const std::vector<expr_t>& elements, const std::string& label)
        {
            // The elements may be empty, which is how the restriction tests write "{}".
            return node(LIST, elements, label);
        }

        // The diagnostics of checking the property, "message @ label".
        std::vector<std::string> check(const expr_t& property)
        {
            // Clearing first makes the result that of this property alone, so successive calls in
            // one test do not add up. This overload hides the one that takes text in the base
            // class.
            system.clearErrors();
            builder->checker.checkProperty(property);
            return diagnostics();
        }

        std::vector<std::string> diagnostics() const
        {
            // Only reads the errors and leaves them in place, so a test that calls the checker
            // directly has to clear them itself before each case.
            std::vector<std::string> all;
            for (const auto& d : system.getErrors())
            {
                auto label = labels.find(d.startPosition);
                // A position that no node was given shows as "?", which then fails the comparison
                // instead of passing unnoticed.
                all.push_back(d.message + " @ " + (label == labels.end() ? "?" : label->second));
            }
            return all;
        }

        using Diagnostics = std::vector<std::string>;
    };
}  // namespace

TEST_F(DirectNodes, nestedPathQuantifiersAreRefused)
{
    expr_t inner = node(EF, {id("p")}, "E<> p");
    // The report goes to the inner quantifier, not to the property around it.
    EXPECT_EQ(check(node(EF, {inner}, "E<> E<> p")),
              Diagnostics{"$Nesting_of_path_quantifiers_is_not_allowed @ E<> p"});
    system.clearErrors();
    // Nesting is the property's business: typing lets it through.
    expr_t nested = node(AF, {node(EF, {id("p")}, "E<> p")}, "A<> E<> p");
    // Typing alone accepts the nested form and gives it the type of a formula; the refusal comes
    // from the further tests that a property goes through.
    EXPECT_TRUE(builder->checker.checkExpression(nested));
    EXPECT_EQ(nested.getType().getKind(), FORMULA);
    // Both sides of a leads-to are operands. Here q is a plain condition and passes, so only the
    // right side is reported.
    EXPECT_EQ(check(node(LEADS_TO, {id("q"), node(EF, {id("p")}, "E<> p")}, "q --> E<> p")),
              Diagnostics{"$Nesting_of_path_quantifiers_is_not_allowed @ E<> p"});
    system.clearErrors();
    // The nesting test goes on after its first finding: both operands are reported, left before
    // right.
    EXPECT_EQ(check(node(LEADS_TO, {node(AG, {id("q")}, "A[] q"), node(EF, {id("p")}, "E<> p")},
                         "A[] q --> E<> p")),
              (Diagnostics{"$Nesting_of_path_quantifiers_is_not_allowed @ A[] q",
                           "$Nesting_of_path_quantifiers_is_not_allowed @ E<> p"}));
}

TEST_F(DirectNodes, anyExpressionMayStandAsProperty)
{
    // A bare condition is a formula; its operands are tested for nesting
    // like those of a path formula.
    EXPECT_EQ(check(id("i")), Diagnostics{});
    EXPECT_EQ(check(node(PLUS, {id("i"), constant(1)}, "i + 1")), Diagnostics{});
    // A channel has a type but is no condition, so the complaint is about the formula and not
    // about typing.
    EXPECT_EQ(check(id("c")), Diagnostics{"$Property_must_be_a_valid_formula @ c"});
    // The conjunction itself is fine; the report points at the path formula inside it.
    EXPECT_EQ(check(node(AND, {id("b"), node(EF, {id("p")}, "E<> p")}, "b && E<> p")),
              Diagnostics{"$Nesting_of_path_quantifiers_is_not_allowed @ E<> p"});
    // The nesting test refuses operands that are not conditions, whether or not they hold a
    // quantifier. The sum with a clock is no formula, and its operand x is then reported as
    // nesting too, while the integer 1 passes.
    EXPECT_EQ(check(node(PLUS, {id("x"), constant(1)}, "x + 1")),
              (Diagnostics{"$Property_must_be_a_valid_formula @ x + 1",
                           "$Nesting_of_path_quantifiers_is_not_allowed @ x"}));
    // A property that fails to type gets no further test.
    EXPECT_EQ(check(node(EF, {node(PLUS, {id("c"), constant(1)}, "c + 1")}, "E<> c + 1")),
              Diagnostics{"$Type_error @ c + 1"});
}

TEST_F(DirectNodes, controlFormsTakeFormulas)
{
    EXPECT_EQ(check(node(CONTROL, {node(AG, {id("p")}, "A[] p")}, "control: A[] p")), Diagnostics{});
    EXPECT_EQ(check(node(EF_CONTROL, {node(EF, {id("p")}, "E<> p")}, "E<> control: E<> p")), Diagnostics{});
    // The second operand is a channel and still draws nothing: only the formula in front of it is
    // tested here.
    EXPECT_EQ(check(node(CONTROL_TOPT_1, {node(EF, {id("p")}, "E<> p"), id("c")}, "control_t*(c): E<> p")),
              Diagnostics{});
    // A channel is not a formula, and the error is placed on the control node rather than on its
    // operand.
    EXPECT_EQ(check(node(CONTROL_TOPT_0, {id("c")}, "control_t*: c")),
              Diagnostics{"$Type_error @ control_t*: c"});
    expr_t init = node(CONTROL_INIT, {list({id("p"), id("b")}, "{p, b}"), node(EF, {id("q")}, "E<> q")},
                       "{p, b} control: E<> q");
    EXPECT_EQ(check(init), Diagnostics{});
    // The check works on the caller's own node: the type it sets is visible here although the
    // expression was passed by constant reference.
    EXPECT_EQ(init.getType().getKind(), FORMULA);
    // The clock bounds of the initial states must be weak from below and
    // strict from above.
    expr_t lower = node(GT, {id("x"), constant(2)}, "x > 2");
    // "x > 2" is a strict lower bound and is refused at the comparison itself; "x >= 2" below
    // differs in the operator alone and passes.
    EXPECT_EQ(check(node(CONTROL_INIT, {list({lower}, "{x > 2}"), node(EF, {id("q")}, "E<> q")},
                         "{x > 2} control: E<> q")),
              Diagnostics{"$Clock_lower_bound_must_be_weak_and_upper_bound_strict @ x > 2"});
    expr_t weak = node(GE, {id("x"), constant(2)}, "x >= 2");
    EXPECT_EQ(check(node(CONTROL_INIT, {list({weak}, "{x >= 2}"), node(EF, {id("q")}, "E<> q")},
                         "{x >= 2} control: E<> q")),
              Diagnostics{});
    // An element of the wrong type is reported at the whole node, not at c, unlike the clock bound
    // above.
    EXPECT_EQ(check(node(CONTROL_INIT, {list({id("p"), id("c")}, "{p, c}"), node(EF, {id("q")}, "E<> q")},
                         "{p, c} control: E<> q")),
              Diagnostics{"$Type_error @ {p, c} control: E<> q"});
}

// The first list must hold processes and the second channels. Each case is built, typed without
// the property tests, and compared on its diagnostics, its result and its type.
TEST_F(DirectNodes, restrictionSetsNameProcessesAndChannels)
{
    struct Case
    {
        std::function<expr_t()> build;
        Diagnostics errors;
    };
    // Built inside the loop: every case has its own positions.
    std::vector<Case> cases = {
        {[&] {
             return node(RESTRICTION_SET, {list({id("P"), id("Q")}, "{P, Q}"), list({}, "{}")}, "{P, Q}{}");
         },
         {}},
        {[&] {
             return node(RESTRICTION_SET, {list({id("P")}, "{P}"), list({id("c")}, "{c}")}, "{P}{c}");
         },
         {}},
        {[&] {
             // Q is a valid process but stands in the channel list, and the report names the list,
             // not the element.
             return node(RESTRICTION_SET, {list({id("P")}, "{P}"), list({id("Q")}, "{Q}")}, "{P}{Q}");
         },
         {"$List_of_channels_expected @ {Q}"}},
        {[&] {
             // One bad element spoils a list, P notwithstanding. The second list is still tested
             // after the first has failed, so both are reported.
             return node(RESTRICTION_SET, {list({id("P"), id("b")}, "{P, b}"), list({id("Q")}, "{Q}")},
                         "{P, b}{Q}");
         },
         {"$Composition_of_processes_expected @ {P, b}", "$List_of_channels_expected @ {Q}"}},
        {[&] {
             // An empty list is accepted in either place, so only the "{1}" is at fault here.
             return node(RESTRICTION_SET, {list({}, "{}"), list({constant(1)}, "{1}")}, "{}{1}");
         },
         {"$List_of_channels_expected @ {1}"}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        system.clearErrors();
        expr_t e = cases[i].build();
        bool typed = builder->checker.checkExpression(e);
        EXPECT_EQ(diagnostics(), cases[i].errors) << "case " << i;
        // The returned flag and the error list must agree: success exactly when nothing was
        // reported.
        EXPECT_EQ(typed, cases[i].errors.empty()) << "case " << i;
        if (typed)
        {
            EXPECT_EQ(e.getType().getKind(), FORMULA) << "case " << i;
        }
    }
}

// Compositions, conjunctions, quotients and objectives are expected to have the type of a timed
// I/O graph, while refinement, implementation and specification give formulas. The table states
// the type for faulty cases too, but it is compared only for those that type.
TEST_F(DirectNodes, timedIoSystemsAreProcessExpressions)
{
    struct Case
    {
        std::function<expr_t()> build;
        Diagnostics errors;
        node_kind_t type;
    };
    // Pairs a process with the formula "A[] 1". It builds new nodes on every call, so it must run
    // inside a case's build function for the labels to belong to that case.
    auto objective = [&](const char* process)
    {
        return node(RESTRICT, {id(process), node(AG, {constant(1)}, "A[] 1")},
                    std::string("(") + process + ")");
    };
    std::vector<Case> cases = {
        {[&] {
             return node(TIO_COMPOSITION, {id("P"), id("Q")}, "P || Q");
         },
         {},
         TIOGRAPH},
        // names of any kind pass here; constants do not
        {[&] {
             return node(TIO_CONJUNCTION, {id("P"), id("i")}, "P && i");
         },
         {},
         TIOGRAPH},
        {[&] {
             // All operands are looked at: the constants on either side of Q are both reported,
             // and Q passes between them.
             return node(TIO_COMPOSITION, {constant(1), id("Q"), constant(2)}, "1 || Q || 2");
         },
         {"$Process_expression_expected @ 1", "$Process_expression_expected @ 2"},
         TIOGRAPH},
        {[&] {
             return node(TIO_STRUCT_COMPOSITION, {objective("P"), constant(3)}, "(P) : 3");
         },
         {"$Process_expression_expected @ 3"},
         TIOGRAPH},
        {[&]
         {
             // A composition may itself be an operand, since it has the type of a process
             // expression.
             return node(TIO_QUOTIENT, {node(TIO_COMPOSITION, {id("P"), id("Q")}, "P || Q"), id("P")},
                         "(P || Q) \\ P");
         },
         {},
         TIOGRAPH},
        {[&] {
             // The quotient is stricter than the conjunction above: there the integer i passes as
             // a name, here b and i are both refused.
             return node(TIO_QUOTIENT, {id("b"), id("i")}, "b \\ i");
         },
         {"$Process_expression_expected @ b", "$Process_expression_expected @ i"},
         TIOGRAPH},
        {[&] {
             // A system with its objective is accepted where a plain process is, so the two sides
             // need not have the same form.
             return node(REFINEMENT_LE, {objective("P"), id("Q")}, "refinement: (P) <= Q");
         },
         {},
         FORMULA},
        {[&] {
             return node(REFINEMENT_GE, {id("P"), constant(4)}, "refinement: P >= 4");
         },
         {"$Process_expression_expected @ 4"},
         FORMULA},
        {[&] {
             return node(REFINEMENT_LE, {constant(5), constant(6)}, "refinement: 5 <= 6");
         },
         {"$Process_expression_expected @ 5", "$Process_expression_expected @ 6"},
         FORMULA},
        {[&] { return node(IMPLEMENTATION, {objective("P")}, "implementation: (P)"); }, {}, FORMULA},
        {[&] { return node(SPECIFICATION, {id("b")}, "specification: b"); },
         {"$Process_expression_expected @ b"},
         FORMULA},
        // a system with its objective stands as a property of its own
        {[&] { return objective("Q"); }, {}, TIOGRAPH},
        {[&] {
             // Both operands are tested separately: i is no process and c is no formula, and each
             // gets its own report.
             return node(RESTRICT, {id("i"), id("c")}, "(i : c)");
         },
         {"$Process_expression_expected @ i", "$Property_must_be_a_valid_formula @ c"},
         TIOGRAPH},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        system.clearErrors();
        expr_t e = cases[i].build();
        // Typing only: a timed I/O system is no property of its own.
        bool typed = builder->checker.checkExpression(e);
        // Compared before the type, because the kind of a node that failed to type says nothing.
        EXPECT_EQ(diagnostics(), cases[i].errors) << "case " << i;
        EXPECT_EQ(typed, cases[i].errors.empty()) << "case " << i;
        if (typed)
        {
            EXPECT_EQ(e.getType().getKind(), cases[i].type) << "case " << i;
        }
    }
}

TEST_F(DirectNodes, simulationsCompareARestrictedSystemWithProcesses)
{
    // A function rather than one shared node, so that each use below gets positions of its own.
    auto restricted = [&]
    {
        return node(RESTRICTION_SET, {list({id("P")}, "{P}"), list({id("c")}, "{c}")}, "{P}{c}");
    };
    // With "<=" the restricted system stands on the left and the list of processes on the right;
    // with ">=" the two change places.
    EXPECT_EQ(check(node(SIMULATION_LE, {restricted(), list({id("Q")}, "{Q}")}, "simulation: {P}{c} <= {Q}")),
              Diagnostics{});
    EXPECT_EQ(check(node(SIMULATION_GE, {list({id("Q")}, "{Q}"), restricted()}, "simulation: {Q} >= {P}{c}")),
              Diagnostics{});
    // The order of the operands follows the kind.
    EXPECT_EQ(check(node(SIMULATION_GE, {restricted(), list({id("Q")}, "{Q}")}, "simulation: {P}{c} >= {Q}")),
              (Diagnostics{"$Composition_of_processes_expected @ {Q}",
                           "$Composition_of_processes_expected @ {P}{c}"}));
    system.clearErrors();
    // A plain list is not a restricted system, even if it holds only processes, and b is no
    // process. Both operands are reported, the one that should be restricted first; in the ">="
    // case above that is the right one.
    EXPECT_EQ(check(node(SIMULATION_LE, {list({id("P")}, "{P}"), list({id("b")}, "{b}")},
                         "simulation: {P} <= {b}")),
              (Diagnostics{"$Composition_of_processes_expected @ {P}",
                           "$Composition_of_processes_expected @ {b}"}));
}

TEST_F(DirectNodes, timedIoPropertiesNeedNoFormulaOperands)
{
    // A system with its objective is checked as it stands; refinements,
    // implementations and specifications are formulas over processes.
    auto objective = [&]
    {
        // The objective uses the condition p here. Built anew for each check, like the restricted
        // system in the test before.
        return node(RESTRICT, {id("P"), node(AG, {id("p")}, "A[] p")}, "(P : A[] p)");
    };
    EXPECT_EQ(check(objective()), Diagnostics{});
    // The objective holds a path quantifier, yet no nesting is reported: operands of a refinement
    // are processes and are not put to that test.
    EXPECT_EQ(check(node(REFINEMENT_LE, {objective(), id("Q")}, "refinement: (P : A[] p) <= Q")),
              Diagnostics{});
    EXPECT_EQ(check(node(IMPLEMENTATION, {objective()}, "implementation: (P : A[] p)")), Diagnostics{});
    EXPECT_EQ(check(node(SPECIFICATION, {id("P")}, "specification: P")), Diagnostics{});
    // Anything else that denotes a system is no property.
    EXPECT_EQ(check(node(TIO_COMPOSITION, {id("P"), id("Q")}, "P || Q")),
              (Diagnostics{"$Property_must_be_a_valid_formula @ P || Q",
                           "$Nesting_of_path_quantifiers_is_not_allowed @ P",
                           "$Nesting_of_path_quantifiers_is_not_allowed @ Q"}));
}

TEST_F(DirectNodes, simulationsWithoutValuesHaveNoType)
{
    for (node_kind_t kind : {SIMULATE, SIMULATE_REACH})
    {
        system.clearErrors();
        // Neither kind gets an operand to record over the run, so typing fails at the whole query
        // and none of the three operands is named.
        expr_t e = node(kind, {constant(1), constant(10), id("p")}, "query");
        EXPECT_EQ(check(e), Diagnostics{"$Type_error @ query"}) << kind;
    }
}

TEST_F(DirectNodes, aBoxPathMayStartAnywhere)
{
    // Pr[<=10](b U p) with a box path: the left condition is not tested,
    // whatever its value.
    for (int32_t value : {0, 1, 7})
    {
        system.clearErrors();
        expr_t left = constant(value);
        // Overwrites the int type given by the helper, so that even 7 stands as a boolean; the
        // outcome must not depend on the value.
        left.setType(type_t::createPrimitive(BOOL));
        // The left condition is the second child and the condition on the path the last one.
        expr_t e = node(PROBA_BOX, {constant(1), left, constant(10), id("p")}, "Pr[<=10]([] p)");
        EXPECT_EQ(check(e), Diagnostics{}) << value;
        EXPECT_EQ(e.getType().getKind(), FORMULA);
    }
    // Even a channel passes as the left condition of a box path, whereas the until form in the
    // table above reports one that is not boolean.
    expr_t e = node(PROBA_BOX, {constant(1), id("c"), constant(10), id("p")}, "Pr[<=10]([] p)");
    EXPECT_EQ(check(e), Diagnostics{});
}

TEST_F(DirectNodes, scenariosAreFormulas)
{
    expr_t e = node(SCENARIO, {id("b")}, "sat: b");
    EXPECT_EQ(check(e), Diagnostics{});
    // The operand is a plain boolean; the type of a formula comes from the scenario node itself.
    EXPECT_EQ(e.getType().getKind(), FORMULA);
}
