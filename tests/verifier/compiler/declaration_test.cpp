// The cells of parameters, locals and call results, the sizes of layout
// trees, default initialisers and the initial values of declarations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "function_fixture.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace compiler_testing;
using namespace ZEPH;

// Much longer than any other name here. The index comes last in a cell's name, so cutting the end
// would remove the only part in which the two cells differ.
const std::string longName(300, 'n');

// longName has to be defined above this string, since globals of one source file are initialised
// in order. The ranges of d1, d2 and d3 contain zero, lie above it and lie below it.
const std::string declarationModel =
    "typedef struct { int x; bool y[2]; } Rec;\n"
    "int init3[3] = {4, 5, 6};\n"
    "int[3,7] plain[2];\n"
    "void locals() { int[0,3] arr[3]; Rec r; int[-5,5] d1; int[3,7] d2; int[-7,-3] d3; }\n"
    "void byReference(clock &c, chan &h) { }\n"
    "void longNames() { int " + longName + "[2]; }\n"
    "process P() { state l; init l; }\n"
    "system P;\n";

class Declarations : public ::testing::Test
{
protected:
    CompiledFunctions m{declarationModel.c_str()};

    // The node of a local or parameter of a global function.
    Symbol* local(const std::string& function, const std::string& name)
    {
        // Parameters and locals are both children of the function's node, linked through next, so
        // one walk finds either. The first match wins.
        for (Symbol* c = m.node(function)->firstChild.get(); c != nullptr; c = c->next.get())
            if (c->name == name)
                return c;
        // This failure does not stop the test, so a caller has to check for null before it uses
        // the node.
        ADD_FAILURE() << "no " << name << " in " << function;
        return nullptr;
    }

    // Name, lower and upper bound of each cell of the node.
    std::vector<std::string> cells(Symbol* node)
    {
        std::vector<std::string> described;
        // Relies on the node's cells being consecutive from its offset and on size being set; a
        // node of size 0 gives an empty list.
        for (int32_t k = 0; k < node->size; ++k) {
            Variable* v = m.system->getVariable(node->getOffset() + k);
            described.push_back(v->getName() + " " + std::to_string(v->getMin()) + ".." +
                                std::to_string(v->getMax()));
        }
        return described;
    }

    // A node of its own, outside the model's layout.
    Symbol* standalone(const std::string& name, const type_t& type)
    {
        // The new node hangs under detached and the caller gets a plain pointer, valid as long as
        // the fixture keeps that root.
        return detached->addChild(name, type);
    }

    SymbolRef detached{new Symbol};
};

TEST_F(Declarations, LocalsGetOneStaticCellPerScalar)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> cells;
    };
    // A reference takes one cell whatever it refers to, because the cell holds an address; hence
    // the range 0..2147483647 for both the clock and the channel. The record takes one cell for x
    // and two for y.
    const std::vector<Case> cases = {
        {"arr", {"locals.arr[0] 0..3", "locals.arr[1] 0..3", "locals.arr[2] 0..3"}},
        {"r", {"locals.r.x -32767..32767", "locals.r.y[0] 0..1", "locals.r.y[1] 0..1"}},
        {"c", {"byReference.c 0..2147483647"}},
        {"h", {"byReference.h 0..2147483647"}},
    };
    for (const Case& c : cases) {
        // The names are plain character pointers, so one side is made a std::string to compare the
        // text and not the addresses.
        Symbol* node = local(c.name == std::string("c") || c.name == std::string("h")
                                 ? "byReference"
                                 : "locals",
                             c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(cells(node), c.cells) << c.name;
        EXPECT_EQ(node->size, int32_t(c.cells.size())) << c.name;
    }
}

TEST_F(Declarations, LongNamesAreKeptWhole)
{
    // Cut to a fixed length, the two cells would share one name.
    Symbol* node = local("longNames", longName);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(cells(node), (std::vector<std::string>{
                               "longNames." + longName + "[0] -32767..32767",
                               "longNames." + longName + "[1] -32767..32767"}));
}

TEST_F(Declarations, ComputeSizeGivesFieldsTheirOffsets)
{
    Symbol* record = local("locals", "r");
    ASSERT_NE(record, nullptr);
    // Cleared so that the size checked below comes from computeSize and not from the layout done
    // when the model was compiled.
    record->size = 0;
    m.compiler->computeSize(record);
    EXPECT_EQ(record->size, 3);
    Symbol* y = record->firstChild->next.get();
    EXPECT_EQ(y->name, "y");
    // x takes the single cell at offset 0, so y starts at 1 and the record's size is 1 + 2 = 3.
    // Field offsets count from the start of the record, not from the start of the variables.
    EXPECT_EQ(y->offset, 1);
    EXPECT_EQ(y->size, 2);
    EXPECT_EQ(y->lower, 0);
    EXPECT_EQ(y->upper, 1);
}

TEST_F(Declarations, DefaultInitialisersStartInsideTheRange)
{
    struct Case
    {
        const char* name;
        int32_t value;
    };
    // Zero is taken when the range contains it, as in -5..5. Otherwise it is the lower bound, even
    // when the upper one is nearer to zero: -7..-3 starts at -7, not at -3.
    for (const Case& c : std::vector<Case>{{"d1", 0}, {"d2", 3}, {"d3", -7}}) {
        const expr_t initial = m.compiler->defaultInitialiser(local("locals", c.name));
        ASSERT_EQ(initial.getKind(), CONSTANT) << c.name;
        EXPECT_EQ(initial.getValue(), c.value) << c.name;
    }
    // Records and arrays: lists of their parts' defaults.
    const expr_t record = m.compiler->defaultInitialiser(local("locals", "r"));
    ASSERT_EQ(record.getKind(), LIST);
    ASSERT_EQ(record.getSize(), 2u);
    EXPECT_EQ(record.getChild(0).getValue(), 0);
    const expr_t& y = record.getChild(1);
    ASSERT_EQ(y.getKind(), LIST);
    EXPECT_EQ(y.getSize(), 2u);
    // The list made for an array has no type, so its element layout has to come from the declared
    // node.
    EXPECT_TRUE(y.getType().empty());
}

TEST_F(Declarations, TypesWithoutCellsOrRangesAreRefusedAtTheType)
{
    struct Case
    {
        type_t type;
        const char* message;
    };
    // Each type has its own start and end, so an error that carried the place of another type
    // would not match.
    const std::vector<Case> cases = {
        {type_t::createPrimitive(CLOCK, 10, 15),
         "$Clock_type_not_allowed,_please_use_a_reference"},
        {type_t::createPrimitive(CHANNEL, 20, 24),
         "$Channel_type_not_allowed,_please_use_a_reference"},
        {type_t::createRange(type_t::createPrimitive(INT), expr_t::createConstant(5),
                             expr_t::createConstant(2), 30, 39),
         "$Upper_bound_must_be_larger_than_lower_bound"},
    };
    for (const Case& c : cases) {
        try {
            // The nodes all share the name v under one root; that does not matter, as each is used
            // through the pointer just returned.
            m.compiler->compileDeclaration("", standalone("v", c.type));
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const CompileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            const position_t at = c.type.getPosition();
            EXPECT_EQ(e.getPosition().first, at.start) << c.message;
            EXPECT_EQ(e.getPosition().second, at.end) << c.message;
        }
    }
}

TEST_F(Declarations, InitialValuesFollowTheElementOrder)
{
    Symbol* array = m.node("init3");
    m.compiler->computeSize(array);
    m.compiler->computeInitialValues(array);
    // Every stored value carries the place of the whole initialiser, not that of its own element,
    // so an error about one element points at the full list.
    const position_t at = array->value.getPosition();
    std::vector<int32_t> values;
    for (const auto& v : m.compiler->getInitialValues()) {
        values.push_back(v.value);
        EXPECT_EQ(v.start, at.start);
        EXPECT_EQ(v.end, at.end);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{4, 5, 6}));
    // Values are handed out from front to back, and the loop above, which only looked at the list,
    // has used none of them up.
    EXPECT_EQ(m.compiler->nextInitialValue().value, 4);
    EXPECT_EQ(m.compiler->nextInitialValue().value, 5);

    // Without initialiser nothing is stored per element: each cell takes
    // the default its layout gives, here the lower bound of 3..7.
    Symbol* plain = m.node("plain");
    m.compiler->computeSize(plain);
    m.compiler->computeInitialValues(plain);
    // One value of init3, the 6, was still unread, so an empty list also shows that
    // computeInitialValues starts afresh and does not append.
    EXPECT_TRUE(m.compiler->getInitialValues().empty());
    // layoutVariables adds its cells at the end, so the count before the call is the index of the
    // first new one.
    const int32_t first = m.system->getVariableCount();
    m.compiler->layoutVariables(nullptr, "", plain);
    ASSERT_EQ(m.system->getVariableCount(), first + 2);
    for (int32_t k = 0; k < 2; ++k)
        EXPECT_EQ(m.system->getVariable(first + k)->getInitialValue(), 3) << k;
}

TEST_F(Declarations, AReferenceToAComputedValueGetsAConstantOfItsOwn)
{
    // Built by hand as a reference node: a type with the REF prefix, the flag, and one child that
    // stands for what is referred to.
    Symbol* reference = standalone("r", type_t::createPrefix(type_t::createPrimitive(INT), REF));
    reference->isReference = true;
    reference->addChild("r", type_t::createPrimitive(INT));
    reference->value = expr_t::createConstant(5, 40, 41);
    const int32_t before = m.system->getVariableCount();
    // A literal has no cell to point at, so a constant holding 5 is appended. The reference stores
    // the index of that constant, which is the old count, and not the 5 itself.
    m.compiler->computeInitialValues(reference);
    ASSERT_EQ(m.system->getVariableCount(), before + 1);
    EXPECT_TRUE(m.system->getVariable(before)->isConstant());
    // A constant needs no state to be evaluated, so null is passed.
    EXPECT_EQ(m.system->getVariable(before)->evaluate(nullptr), 5);
    ASSERT_EQ(m.compiler->getInitialValues().size(), 1u);
    const auto& entry = m.compiler->getInitialValues()[0];
    EXPECT_EQ(entry.value, before);
    EXPECT_EQ(entry.start, 40);
    EXPECT_EQ(entry.end, 41);
}

TEST_F(Declarations, AReferenceToCellsHoldsTheirAddress)
{
    Symbol* reference = standalone("r", type_t::createPrefix(type_t::createPrimitive(INT), REF));
    reference->isReference = true;
    reference->addChild("r", type_t::createPrimitive(INT));
    reference->value = m.parse("init3[1]");
    const int32_t before = m.system->getVariableCount();
    m.compiler->computeInitialValues(reference);
    // init3[1] already is storage, so no constant is added and the stored value is the array's
    // address plus 1.
    EXPECT_EQ(m.system->getVariableCount(), before);
    ASSERT_EQ(m.compiler->getInitialValues().size(), 1u);
    EXPECT_EQ(m.compiler->getInitialValues()[0].value, m.at("init3") + 1);
}

} // namespace

namespace {

using namespace compiler_testing;

// Functions the type checker accepts whose cells cannot be made: the
// error reaches the client with the place of the type.
TEST(DeclarationErrors, AFunctionWithoutCellsForItsDeclarationsIsRefusedAtTheType)
{
    struct Case
    {
        const char* function;
        const char* message;
    };
    // For the last size, the lowest 32-bit integer, an upper index worked out as size - 1 would
    // overflow, so it has to be refused as cleanly as -1.
    const std::vector<Case> cases = {
        {"void f(clock c) { }", "$Clock_type_not_allowed,_please_use_a_reference"},
        {"void f(chan c) { }", "$Channel_type_not_allowed,_please_use_a_reference"},
        {"void f() { int[5,2] c; }", "$Upper_bound_must_be_larger_than_lower_bound"},
        {"void f() { int c[-1]; }", "$Invalid_array_size"},
        {"void f() { int c[-2147483648]; }", "$Invalid_array_size"},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string(c.function) + "\nprocess P() { state l; init l; }\nsystem P;\n";
        CompiledModel m(text.c_str());
        Symbol* f = m.node("f");
        // CompiledModel gives functions no cells, so f is placed at the end of the variables
        // before it is compiled.
        f->setOffset(m.system->getVariableCount());
        // The first child of the function's node is not one of its declarations; c is the one
        // after it, and the assertion below checks that.
        Symbol* declared = f->firstChild->next.get();
        ASSERT_EQ(declared->name, "c");
        const ZEPH::position_t at = declared->type.getPosition();
        // The type must have a bounded place in the text; otherwise the position checks below
        // could match without pointing at anything.
        EXPECT_LT(at.end, 2147483647) << c.function;
        try {
            m.compiler->compileFunction(f);
            ADD_FAILURE() << c.function << " compiled";
        } catch (const CompileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.getPosition().first, at.start) << c.function;
            EXPECT_EQ(e.getPosition().second, at.end) << c.function;
        }
    }
}

} // namespace
