// The scalarset record as the compiler drives it: levels opened for arrays
// and process sets, variables, clocks and processes noted inside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../compiler/compiler_fixture.h"
#include "verifier/filters/scalarset/scalarset_info.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

namespace {

using compiler_testing::CompiledModel;
using ZEPH::type_t;

const char* const scalarModel =
    "typedef scalar[3] id_t;\n"
    "typedef scalar[2] pid_t;\n"
    "id_t s;\n"
    "meta id_t ms;\n"
    "pid_t p;\n"
    "scalar[3] u;\n"
    "scalar[3] v;\n"
    "int[0,3] i;\n"
    "process P() { state l; init l; }\n"
    "system P;\n";

struct ScalarsetRecord : ::testing::Test
{
    type_t typeOf(const std::string& name) { return model.global(name).getType(); }
    // A fresh state variable to note; only its identity matters.
    Variable* variable() { return model.system->addStateVariable("v", 0, 3, 0); }

    // The variables' numbers, by which the record orders them.
    static std::vector<int32_t> numbers(const std::vector<ScalarsetCell>& cells)
    {
        std::vector<int32_t> result;
        for (const ScalarsetCell& c : cells)
            result.push_back(c.index);
        return result;
    }
    static std::vector<int32_t> numbers(const std::vector<Variable*>& variables)
    {
        std::vector<int32_t> result;
        for (const Variable* v : variables)
            result.push_back(v->getIndex());
        return result;
    }

    static std::vector<int32_t> sizes(const ScalarsetInfo& info)
    {
        std::vector<int32_t> result;
        for (const Scalarset& s : info.getScalarsets())
            result.push_back(s.size);
        return result;
    }

    CompiledModel model{scalarModel};
    ScalarsetInfo info{*model.compiler};
};

TEST_F(ScalarsetRecord, UsesOfOneDeclaredScalarTypeShareTheirScalarset)
{
    EXPECT_TRUE(info.isEmpty());
    Scalarset& first = info.findScalarset(typeOf("s"));
    EXPECT_FALSE(info.isEmpty());
    EXPECT_EQ(&info.findScalarset(typeOf("ms")), &first); // meta looked through
    ASSERT_EQ(first.size, 3);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(first.elements[std::size_t(k)].index, k);
    EXPECT_NE(&info.findScalarset(typeOf("p")), &first);
    // Each scalar type written out is a type of its own.
    EXPECT_NE(&info.findScalarset(typeOf("u")), &info.findScalarset(typeOf("v")));
    EXPECT_EQ(sizes(info), (std::vector<int32_t>{3, 2, 3, 3}));
}

TEST(SameScalarset, LooksThroughConstMetaAndReferenceOnEitherSide)
{
    using namespace ZEPH;
    const type_t base = type_t::createPrimitive(SCALAR);
    const type_t named = type_t::createLabel(base, "id_t", position_t());
    const type_t other = type_t::createLabel(base, "pid_t", position_t());
    const type_t wrapped = type_t::createPrefix(
        type_t::createPrefix(type_t::createPrefix(named, REF), META), CONSTANT);
    EXPECT_TRUE(sameScalarset(named, named));
    EXPECT_TRUE(sameScalarset(wrapped, named));
    EXPECT_TRUE(sameScalarset(named, wrapped));
    EXPECT_FALSE(sameScalarset(named, other));
    // Without a name there is nothing to compare.
    EXPECT_FALSE(sameScalarset(base, base));
}

TEST_F(ScalarsetRecord, AVariableOutsideEveryLevelJoinsOnlyItsScalarsetsData)
{
    Variable* s = variable();
    Variable* m = variable();
    Variable* n = variable();
    info.addVariable(typeOf("s"), s);
    info.addMetaVariable(typeOf("ms"), m);
    info.addVariable(typeOf("i"), n); // not a scalar: recorded nowhere
    info.addClock(1);
    info.addProcess(0);
    ASSERT_EQ(info.getScalarsets().size(), 1u);
    const Scalarset& id = info.getScalarsets().front();
    EXPECT_EQ(numbers(id.data), numbers({s}));
    EXPECT_EQ(numbers(id.metadata), numbers({m}));
    for (const ScalarsetElement& e : id.elements) {
        EXPECT_TRUE(e.variables.empty() && e.metaVariables.empty());
        EXPECT_TRUE(e.clocks.empty() && e.locations.empty());
    }
}

TEST_F(ScalarsetRecord, AnArrayOverAScalarsetGivesEachElementItsOwnCells)
{
    // id_t a[id_t]: each element is in data and in its element's variables.
    std::vector<Variable*> cells;
    info.enterArray(typeOf("s"));
    for (int32_t k = 0; k < 3; ++k) {
        info.pushIndex(k);
        cells.push_back(variable());
        info.addVariable(typeOf("s"), cells.back());
        info.addClock(10 + k);
        info.popIndex();
    }
    info.leaveArray();
    const Scalarset& id = info.getScalarsets().front();
    EXPECT_EQ(numbers(id.data), numbers(cells));
    for (int32_t k = 0; k < 3; ++k) {
        const ScalarsetElement& e = id.elements[std::size_t(k)];
        EXPECT_EQ(numbers(e.variables), numbers({cells[std::size_t(k)]}));
        EXPECT_EQ(e.clocks, std::vector<int32_t>{10 + k});
    }
}

TEST_F(ScalarsetRecord, ALevelOverAnIntegerRangeRecordsNothing)
{
    info.enterArray(typeOf("i"));
    for (int32_t k = 0; k < 4; ++k) {
        info.pushIndex(k);
        info.addVariable(typeOf("i"), variable());
        info.addProcess(k);
        info.popIndex();
    }
    info.leaveArray();
    EXPECT_TRUE(info.isEmpty());
}

TEST_F(ScalarsetRecord, EveryEnclosingScalarsetLevelReceivesTheData)
{
    // Processes over (id_t, int[0,1], pid_t): one clock and one process each.
    int32_t clock = 0;
    int32_t process = 0;
    info.enterArray(typeOf("s"));
    for (int32_t a = 0; a < 3; ++a) {
        info.pushIndex(a);
        info.enterArray(typeOf("i"));
        for (int32_t b = 0; b < 2; ++b) {
            info.pushIndex(b);
            info.enterArray(typeOf("p"));
            for (int32_t c = 0; c < 2; ++c) {
                info.pushIndex(c);
                info.addClock(++clock);
                info.addProcess(process++);
                info.popIndex();
            }
            info.leaveArray();
            info.popIndex();
        }
        info.leaveArray();
        info.popIndex();
    }
    info.leaveArray();
    ASSERT_EQ(sizes(info), (std::vector<int32_t>{3, 2}));
    const Scalarset& id = info.getScalarsets().front();
    const Scalarset& pid = info.getScalarsets().back();
    // Value a of id_t owns the four processes 4a .. 4a + 3.
    for (int32_t a = 0; a < 3; ++a)
        EXPECT_EQ(id.elements[std::size_t(a)].locations,
                  (std::vector<int32_t>{4 * a, 4 * a + 1, 4 * a + 2, 4 * a + 3}));
    // The inner levels are merged first: value c of pid_t collects its
    // processes level by level, so its list follows the outer loops.
    EXPECT_EQ(pid.elements[0].locations, (std::vector<int32_t>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(pid.elements[1].clocks, (std::vector<int32_t>{2, 4, 6, 8, 10, 12}));
}

TEST_F(ScalarsetRecord, NotingInsideALevelWithoutAnIndexIsAnInternalFault)
{
    info.enterArray(typeOf("s"));
    EXPECT_THROW(info.addClock(1), Bug);
    info.leaveArray();
    EXPECT_THROW(info.leaveArray(), Bug);
}

// A variable is noted by the cell of the state that holds it: a whole
// integer or meta cell, or the bit of a packed boolean.
TEST_F(ScalarsetRecord, NotesEachVariableByItsCell)
{
    System& system = *model.system;
    Variable* whole = variable();
    Variable* meta = system.addMetaVariable("m", 0, 2, 0);
    const std::vector<StateBitVariable*> bits = system.addStateBitArray("b", 0, {false, true});
    info.enterArray(typeOf("s"));
    info.pushIndex(1);
    info.addVariable(typeOf("s"), whole);
    info.addMetaVariable(typeOf("ms"), meta);
    info.addVariable(typeOf("i"), bits[1]);
    info.popIndex();
    info.leaveArray();
    const Scalarset& id = info.getScalarsets().front();
    const ScalarsetElement& e = id.elements[1];
    ASSERT_EQ(e.variables.size(), 2u);
    EXPECT_EQ(e.variables[0].cell.slot, static_cast<StateVariable*>(whole)->getSlot());
    EXPECT_EQ(e.variables[0].cell.mask, 0u);
    EXPECT_EQ(e.variables[1].index, bits[1]->getIndex());
    EXPECT_EQ(e.variables[1].cell.slot, bits[1]->getWord());
    EXPECT_EQ(e.variables[1].cell.mask, 2u);
    ASSERT_EQ(e.metaVariables.size(), 1u);
    EXPECT_EQ(e.metaVariables[0].cell.slot, static_cast<MetaVariable*>(meta)->getSlot());
    EXPECT_EQ(id.metadata, e.metaVariables);

    // A cell reads and writes its bit only.
    int32_t cells[8] = {};
    cells[bits[1]->getWord()] = 1;
    e.variables[1].write(cells, 7);
    EXPECT_EQ(cells[bits[1]->getWord()], 3);
    EXPECT_EQ(e.variables[1].read(cells), 1);
    e.variables[1].write(cells, 0);
    EXPECT_EQ(cells[bits[1]->getWord()], 1);
    EXPECT_EQ(e.variables[1].read(cells), 0);

    // A clock has no cell of the state to note.
    EXPECT_THROW(info.addVariable(typeOf("i"), system.addClock("x")), Bug);
}

} // namespace
