/*
 * Checks how a System numbers, stores and names what is added to it. A new variable takes the next
 * place in one common list, and state and meta variables also take cells in two separate arrays,
 * whose sizes shape the states made for the system. Bit arrays pack their elements into shared
 * cells, while a cell block gives each element a cell but lets one object stand for all of them
 * until an element is asked for. Further tests cover the limits on locations, the order in which a
 * visitor is led through the model, and the lookup of processes and variables by name.
 */
#include "verifier/system/system.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "model_builder.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::TestState;

// The reference clock takes variable index 0, so the first variable a test adds gets index 1 and
// each variable count includes the clock.
class Systems : public ::testing::Test
{
protected:
    Systems() : system(new System) { system->addClock("t(0)"); }

    base::ObjectRef<System> system;
};

TEST_F(Systems, StartsEmptyAndSymbolic)
{
    // A system of its own, because the one in the fixture already holds the reference clock.
    base::ObjectRef<System> fresh(new System);
    EXPECT_EQ(fresh->getVariableCount(), 0);
    EXPECT_EQ(fresh->getProcessCount(), 0);
    EXPECT_TRUE(fresh->isSymbolic());
    EXPECT_FALSE(fresh->hasClockCopies());
    EXPECT_FALSE(fresh->hasPriorities());
    EXPECT_EQ(fresh->getSyncKind(), ZEPH::SyncKind::handshake);
    EXPECT_FALSE(fresh->getBeforeUpdate());
    EXPECT_FALSE(fresh->getAfterUpdate());
}

// One size of array: whether it holds meta or state bits, how many elements it has, and how many
// cells they need, which is the count divided by 32 and rounded up.
struct PackedCase
{
    std::string name;
    bool meta;
    int32_t elements;
    int32_t cells;
};

class PackedArray : public ::testing::TestWithParam<PackedCase>
{
};

TEST_P(PackedArray, SharesCellsThirtyTwoElementsAtATime)
{
    const PackedCase& c = GetParam();
    base::ObjectRef<System> system(new System);
    // One plain variable of each kind takes cell 0 of its array, so the packed elements start at
    // cell 1 and must leave cell 0 alone.
    system->addStateVariable("before", 0, 1, 0);
    system->addMetaVariable("before", 0, 1, 0);
    std::vector<bool> initial(std::size_t(c.elements), false);
    initial.back() = true;
    std::vector<Variable*> elements;
    // The two calls return pointers to different classes, so the elements are collected as plain
    // variables and checked by the same code.
    if (c.meta)
        for (auto* v : system->addMetaBitArray("a", 10, initial))
            elements.push_back(v);
    else
        for (auto* v : system->addStateBitArray("a", 10, initial))
            elements.push_back(v);
    ASSERT_EQ(int32_t(elements.size()), c.elements);
    const int32_t cells = c.meta ? system->getMetaCellCount() : system->getIntegerCellCount();
    EXPECT_EQ(cells, 1 + c.cells);
    EXPECT_EQ(c.meta ? system->getIntegerCellCount() : system->getMetaCellCount(), 1);
    const auto& list = c.meta ? system->getMetaVariableList() : system->getStateVariableList();
    EXPECT_EQ(int32_t(list.size()), 1 + c.elements);
    // Both plain variables and each element are printed, however the elements share cells.
    EXPECT_EQ(int32_t(system->getPrintedVariableList().size()), 2 + c.elements);
    EXPECT_EQ(elements.front()->getName(), "a[10]");
    // Numbering starts at 10, so the last of n elements is 9 + n: a[42] for 33 elements.
    EXPECT_EQ(elements.back()->getName(), "a[" + std::to_string(9 + c.elements) + "]");
    EXPECT_EQ(elements.back()->getInitialValue(), 1);
    EXPECT_EQ(elements.front()->getInitialValue(), 0);

    TestState state(system.get());
    ASSERT_TRUE(elements.back()->setValue(&state, 1));
    const int32_t* values = c.meta ? state.getMetaVariables() : state.getVariables();
    // The array's last cell has index c.cells, as cell 0 belongs to the plain variable. Element 33
    // is bit 0 of its second cell, and element 32 is bit 31 of the first, which is the sign bit;
    // hence the comparison as unsigned.
    EXPECT_EQ(uint32_t(values[c.cells]), 1u << ((c.elements - 1) % 32));
    EXPECT_EQ(values[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PackedArray,
                         ::testing::Values(PackedCase{"State32", false, 32, 1},
                                           PackedCase{"State33", false, 33, 2},
                                           PackedCase{"Meta32", true, 32, 1},
                                           PackedCase{"Meta40", true, 40, 2}),
                         [](const ::testing::TestParamInfo<PackedCase>& info) {
                             return info.param.name;
                         });

// The count is 2, the reference clock and #depth, although the variable is asked for twice. A
// second increment would have wrapped the update in a CommaExpression, so the cast to
// IncrementVariable also shows that there is just one.
TEST_F(Systems, DepthVariableIsAddedOnceWithOneIncrement)
{
    system->getDepthVariable();
    system->getDepthVariable();
    EXPECT_EQ(system->getVariableCount(), 2);
    auto* depth = dynamic_cast<MetaVariable*>(system->findVariable("#depth"));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getMin(), 0);
    EXPECT_EQ(depth->getMax(), INT32_MAX);
    auto* increment = dynamic_cast<IncrementVariable*>(system->getAfterUpdate().get());
    ASSERT_NE(increment, nullptr);
    EXPECT_EQ(increment->getVariable(), depth);
}

// Unlike the depth, this variable may go negative and brings no update with it.
TEST_F(Systems, DistVariableIsAddedOnce)
{
    system->getDistVariable();
    system->getDistVariable();
    EXPECT_EQ(system->getVariableCount(), 2);
    Variable* dist = system->findVariable("#dist");
    ASSERT_NE(dist, nullptr);
    EXPECT_EQ(dist->getMin(), INT32_MIN);
    EXPECT_EQ(dist->getMax(), INT32_MAX);
    EXPECT_FALSE(system->getAfterUpdate());
}

// A single update is kept as it was given. The next one is joined to it by a CommaExpression that
// evaluates the earlier update first.
TEST_F(Systems, LaterUpdatesRunAfterEarlierOnes)
{
    ExpressionRef first(new testing_support::LabelExpression(1));
    ExpressionRef second(new testing_support::LabelExpression(2));
    system->addBeforeUpdate(first);
    EXPECT_EQ(system->getBeforeUpdate(), first);
    system->addBeforeUpdate(second);
    auto* comma = dynamic_cast<CommaExpression*>(system->getBeforeUpdate().get());
    ASSERT_NE(comma, nullptr);
    EXPECT_EQ(comma->getFirst(), first);
    EXPECT_EQ(comma->getSecond(), second);
}

TEST_F(Systems, LocationReservationIsLimited)
{
    EXPECT_NO_THROW(system->setNumberOfLocations(16777216));
    EXPECT_EQ(system->getLocationTable().getReserved(), 16777216u);
    // Lowered to 2 so that a refused request can be seen to leave the reservation as it was.
    system->setNumberOfLocations(2);
    try {
        system->setNumberOfLocations(16777217);
        // Reached only if the call above does not throw.
        ADD_FAILURE() << "no RuntimeError";
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Cannot handle systems with more than 16777216 locations");
    }
    EXPECT_EQ(system->getLocationTable().getReserved(), 2u);
}

// The reservation is a hard limit: the third location raises Bug, and the table keeps its two
// entries at the addresses handed out before.
TEST_F(Systems, LocationsBeyondTheReservationAreRefused)
{
    system->setNumberOfLocations(2);
    LocationTable& table = system->getLocationTable();
    Location* a = appendLocation(table, 0, 0, "a", false, false);
    Location* b = appendLocation(table, 0, 1, "b", true, false);
    EXPECT_EQ(a->getNumber(), 0);
    EXPECT_EQ(b->getNumber(), 1);
    EXPECT_THROW(appendLocation(table, 0, 2, "c", false, false), Bug);
    EXPECT_EQ(locationCount(table), 2);
    EXPECT_EQ(&locationAt(table, 0), a);
    EXPECT_EQ(&locationAt(table, 1), b);
}

// Appends a letter for each visit, followed by the name for processes and locations, so that the
// whole order can be compared as one string.
class CountingVisitor : public ModelVisitor
{
public:
    void visitSystem(System&) override { trail += "S"; }
    void visitProcess(Process& p) override { trail += "P" + p.getName(); }
    void visitLocation(Location& l) override { trail += "L" + l.getName(); }
    void visitEdge(Edge&) override { trail += "E"; }

    std::string trail;
};

TEST_F(Systems, WithoutProcessesHasTheReferenceClockAndVisitsOnlyItself)
{
    EXPECT_EQ(system->getClockCount(), 1);
    EXPECT_EQ(system->findVariable("t(0)"), system->getVariable(system->getClockList()[0]));
    CountingVisitor visitor;
    system->accept(visitor);
    EXPECT_EQ(visitor.trail, "S");
}

// The trail reads L0, L1, the edge, then processes A and B, and the system last. B has no
// locations, so nothing stands between the two processes.
TEST_F(Systems, VisitsProcessesAfterTheirLocationsAndEdges)
{
    testing_support::ProcessBuilder model(2, "A");
    model.edge(0, 1);
    model.finish();
    ProcessRef second(new Process(0, "B"));
    model.system->addProcess(second);
    CountingVisitor visitor;
    model.system->accept(visitor);
    EXPECT_EQ(visitor.trail, "LL0LL1EPAPBS");
}

// addProcess sets the index of the process and returns a constant with that same value, 1 for the
// second one. An unknown name gives null.
TEST_F(Systems, ProcessesAreNamedByConstants)
{
    ProcessRef p(new Process(0, "P"));
    ProcessRef q(new Process(0, "Q"));
    system->addProcess(p);
    ConstantVariable* index = system->addProcess(q);
    EXPECT_EQ(q->getIndex(), 1);
    EXPECT_EQ(index->getInitialValue(), 1);
    EXPECT_EQ(system->findProcess("Q"), q.get());
    EXPECT_EQ(system->findProcess("R"), nullptr);
}

// Names need not be unique; the variable added first is the one found.
TEST_F(Systems, FindsTheFirstVariableOfAName)
{
    StateVariable* first = system->addStateVariable("v", 0, 1, 0);
    system->addMetaVariable("v", 0, 1, 0);
    EXPECT_EQ(system->findVariable("v"), first);
    EXPECT_EQ(system->findVariable("w"), nullptr);
}

TEST_F(Systems, MapsVariablesOfExactlyTheRightClass)
{
    ClockVariable* x = system->addClock("x");
    StateVariable* v = system->addStateVariable("v", 0, 1, 0);
    StateVariable* w = system->addStateVariable("w", 0, 1, 0);
    system->addMetaVariable("m", 0, 1, 0);
    // Index 4 is the meta variable and 99 lies past the end of the list; both are passed over by
    // either mapping. The clocks at 0 and 1 give clock indices 0 and 1, and v and w give cells 0
    // and 1.
    const VariableSet all{0, x->getIndex(), v->getIndex(), w->getIndex(), 4, 99};
    EXPECT_EQ(system->getClockIndices(all), ClockSet({0, 1}));
    EXPECT_EQ(system->getStateVariableCells(all), std::set<int32_t>({0, 1}));
    EXPECT_EQ(system->getStateVariableCells({w->getIndex()}), std::set<int32_t>({1}));
}

TEST_F(Systems, TruncationReleasesTheDroppedVariables)
{
    // This reference keeps the constant alive after the system lets go of it, so its count can
    // still be read: 2 with the system's own, 1 afterwards.
    base::ObjectRef<Variable> kept(system->addConstant(5));
    ASSERT_EQ(kept->references(), 2);
    system->truncateVariables(1);
    EXPECT_EQ(system->getVariableCount(), 1);
    EXPECT_EQ(kept->references(), 1);
    EXPECT_EQ(system->getClockCount(), 1);
}

TEST_F(Systems, ShapesTheStatesMadeForIt)
{
    system->addProcess(new Process(0, "P"));
    system->addProcess(new Process(0, "Q"));
    system->addStateVariable("v", 0, 1, 0);
    system->addStateBitArray("b", 0, std::vector<bool>(33));
    system->addMetaVariable("m", 0, 1, 0);
    TestState state(system.get());
    EXPECT_EQ(state.getSystem(), system.get());
    EXPECT_EQ(state.getProcessCount(), 2);
    // One cell for v and two for the 33 packed bits.
    EXPECT_EQ(state.getVariableVector().getCount(), 3);
    EXPECT_EQ(state.getMetaVector().getCount(), 1);
}

// ---- cell blocks -----------------------------------------------------------

// An array of integers a[0..1][1..3] in range 0..9 after a plain variable.
class CellBlocks : public Systems
{
protected:
    CellBlocks()
    {
        system->addStateVariable("v", 0, 5, 2);
        // A dimension is given as its first index and its length, so {1, 3} runs from 1 to 3. The
        // last dimension varies fastest, which puts a[1][1] fourth with the initial value 4. The
        // block starts at variable index 2 and cell 1, behind the clock and v.
        first = system->addCellBlock("a", {{0, 2}, {1, 3}}, 0, 9, {1, 2, 3, 4, 5, 6}, 0);
    }

    int32_t first = 0;
};

TEST_F(CellBlocks, NameDescribeAndStartEachCellAsItsOwnVariableWould)
{
    EXPECT_EQ(first, 2);
    EXPECT_EQ(system->getVariableCount(), 8);
    EXPECT_EQ(system->getIntegerCellCount(), 7);
    EXPECT_EQ(system->getStateVariableList().size(), 7u);
    EXPECT_EQ(system->getPrintedVariableList().size(), 7u);
    const std::vector<std::string> names = {"a[0][1]", "a[0][2]", "a[0][3]",
                                            "a[1][1]", "a[1][2]", "a[1][3]"};
    for (int32_t k = 0; k < 6; ++k) {
        const VariableHandle cell = system->variable(first + k);
        EXPECT_EQ(cell.getName(), names[std::size_t(k)]);
        EXPECT_EQ(cell.getInitialValue(), k + 1);
        std::ostringstream described;
        cell.describe(described);
        // For k = 5 the text is 7:var:0:9:6:6:a[1][3]: the index is 2 + 5, and both the cell and
        // the initial value are 6.
        EXPECT_EQ(described.str(), std::to_string(first + k) + ":var:0:9:" +
                                       std::to_string(k + 1) + ":" + std::to_string(k + 1) + ":" +
                                       names[std::size_t(k)]);
    }
    std::ostringstream all;
    system->printVariableDescriptions(all);
    EXPECT_NE(all.str().find("7:var:0:9:6:6:a[1][3]\n"), std::string::npos) << all.str();

    SymbolicState* initial = system->createInitialState();
    std::ostringstream values;
    system->printVariables(*initial, values);
    EXPECT_EQ(values.str(), "v=2 a[0][1]=1 a[0][2]=2 a[0][3]=3 a[1][1]=4 a[1][2]=5 a[1][3]=6 ");
    SymbolicState::recycle(initial);

    // Without initial values every cell starts at the fill value.
    const int32_t d = system->addCellBlock("d", {{0, 3}}, -5, -2, {}, -5);
    EXPECT_EQ(system->variable(d + 2).getName(), "d[2]");
    EXPECT_EQ(system->variable(d + 2).getInitialValue(), -5);
}

TEST_F(CellBlocks, ReadAndWriteCellsInPlaceWithinTheirRange)
{
    TestState state(system.get());
    // This is a[1][2], in cell 5 because v takes cell 0. A value outside 0..9 makes setValue
    // return false and leaves the cell as it was.
    const VariableHandle cell = system->variable(first + 4);
    EXPECT_TRUE(cell.setValue(&state, 9));
    EXPECT_EQ(state.getVariables()[5], 9);
    EXPECT_EQ(cell.getValue(&state), 9);
    EXPECT_FALSE(cell.setValue(&state, 10));
    EXPECT_FALSE(cell.setValue(&state, -1));
    EXPECT_EQ(state.getVariables()[5], 9);
    EXPECT_EQ(cell.getMin(), 0);
    EXPECT_EQ(cell.getMax(), 9);
}

// A million cells take one object, shared by every cell's place in the
// list; a cell asked for by itself gets its own, which stays.
TEST_F(CellBlocks, MakeAnObjectOnlyForACellAskedFor)
{
    const int32_t big = system->addCellBlock("m", {{0, 1000}, {0, 1000}}, -3, 3, {}, 0);
    const std::vector<VariableRef>& list = system->getVariables();
    ASSERT_EQ(system->getVariableCount(), big + 1000000);
    Variable* block = list[std::size_t(big)].get();
    EXPECT_TRUE(block->isCellBlock());
    EXPECT_EQ(list[std::size_t(big) + 999999].get(), block);
    // One reference for each place in the list that points to the block.
    EXPECT_EQ(block->references(), 1000000);

    std::ostringstream before;
    // The handle describes the cell without giving it an object of its own; the text must be the
    // same once it has one.
    system->variable(big + 1234).describe(before);
    Variable* cell = system->getVariable(big + 1234);
    // The exact class is compared, so an object of a derived class would not pass.
    ASSERT_EQ(typeid(*cell), typeid(StateVariable));
    EXPECT_EQ(cell->getName(), "m[1][234]");
    EXPECT_EQ(cell->getIndex(), big + 1234);
    // The cells of v and the block a come first, 1 + 6 = 7. The name above follows from 1234 = 1 *
    // 1000 + 234.
    EXPECT_EQ(static_cast<StateVariable*>(cell)->getSlot(), 7 + 1234);
    std::ostringstream after;
    cell->describe(after);
    EXPECT_EQ(after.str(), before.str());
    EXPECT_EQ(system->getVariable(big + 1234), cell);
    EXPECT_EQ(list[std::size_t(big) + 1234].get(), cell);
    // The cell's own object has replaced the block at one place in the list, so the block has lost
    // one reference.
    EXPECT_EQ(block->references(), 999999);
    EXPECT_EQ(system->getVariableAccess()[big + 1234], 7 + 1234);
}

TEST_F(CellBlocks, AreFoundByNameAndMappedToTheirCells)
{
    Variable* cell = system->findVariable("a[1][2]");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getIndex(), first + 4);
    // The first dimension ends at 1, so this name belongs to no cell.
    EXPECT_EQ(system->findVariable("a[2][1]"), nullptr);
    EXPECT_EQ(system->findVariable("v")->getIndex(), 1);
    EXPECT_EQ(system->getStateVariableCells({first, first + 5}), std::set<int32_t>({1, 6}));
    EXPECT_TRUE(system->getClockIndices({first, first + 5}).empty());
    // Cuts through the middle of the block: the first two cells stay and can still be named.
    system->truncateVariables(first + 2);
    EXPECT_EQ(system->getVariableCount(), first + 2);
    EXPECT_EQ(system->variable(first + 1).getName(), "a[0][2]");
}

} // namespace
