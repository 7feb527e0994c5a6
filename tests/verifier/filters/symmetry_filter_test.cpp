// The symmetry stage: states rewritten into the representative the element
// order picks, one successor per member of the zone, configuration.
//
// The owner model, over n elements:
//   typedef scalar[n] id_t;
//   id_t owner;            meta id_t last;
//   P(const id_t i) { clock c; int[0,5] v; locations A, B }   system P;
// The pair model, two scalarsets, one the index type of arrays:
//   typedef scalar[2] a_t; typedef scalar[3] b_t;
//   int[0,9] load[b_t]; b_t pick; b_t succ[b_t];
//   Q(const a_t i) { clock c; b_t mine; locations A, B }       system Q;
// The records are filled as the compiler lays these declarations out.
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/pipeline.h"
#include "clock_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/filters/scalarset/scalarset_info.h"
#include "verifier/filters/symmetry_filter.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"
#include "verifier/system/variable.h"

namespace {

using testing_support::ClockModel;
using testing_support::sameValuations;

// The records ask the compiler only for the bounds of scalar types, which
// are constants here.
class ConstantBounds : public CompilerServices
{
public:
    int32_t evaluateConstant(const ZEPH::expr_t& expression) override
    {
        return expression.getValue();
    }
    Variable* getVariable(int32_t) override { return nullptr; }
    ZEPH::expr_t substituteSymbol(const ZEPH::expr_t& expression, const ZEPH::sym_t&,
                                  int32_t) override
    {
        return expression;
    }
};

ZEPH::type_t scalarType(const std::string& name, int32_t size)
{
    using namespace ZEPH;
    const type_t range =
        type_t::createRange(type_t::createPrimitive(SCALAR), expr_t::createConstant(0),
                            expr_t::createConstant(size - 1), position_t());
    return type_t::createLabel(range, name, position_t());
}

const ZEPH::type_t intType = ZEPH::type_t::createPrimitive(ZEPH::INT);

// Processes with locations A (L0) and B (L1), one clock "c<i>" each.
ClockModel processModel(int32_t n)
{
    // For n = 2 the clock text is " c0 c1" with two equal plans. Process i and clock ci thus share
    // the number i, and the models below register both under that index.
    std::string clocks;
    std::vector<std::string> plans;
    for (int32_t i = 0; i < n; ++i) {
        clocks += " c" + std::to_string(i);
        plans.push_back("1>0");
    }
    return ClockModel(clocks, plans);
}

std::string join(const std::vector<int32_t>& values)
{
    std::string out;
    for (int32_t v : values)
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

// Records what leaves the stage; answers from a list, can raise at one put.
struct Collect : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        // keep() makes the sink responsible for the state, while the pointer in the successor can
        // still be read afterwards. The state is stored before the raise below, so recycleAll
        // gives it back even when this put throws.
        states.push_back(successor->state.keep());
        transitions.push_back(successor->transition);
        conditions.push_back(successor->condition.get());
        // Puts are counted from 1 through the size of states, so raiseAt = 1 raises at the first
        // put and the default -1 matches none. Clearing states starts the count again.
        if (int32_t(states.size()) == raiseAt)
            throw std::runtime_error("downstream");
        // The answers repeat in a cycle: with {false, true} the first put gets false, the second
        // true, the third false. An empty list accepts everything.
        return answers.empty() ? true : answers[(states.size() - 1) % answers.size()];
    }
    void recycleAll()
    {
        for (SymbolicState* s : states)
            SymbolicState::recycle(s);
        states.clear();
    }

    std::vector<SymbolicState*> states;
    std::vector<Transition> transitions;
    std::vector<Expression*> conditions;
    std::vector<bool> answers;
    int32_t raiseAt = -1;
};

std::string zoneText(const SymbolicState* state)
{
    std::ostringstream os;
    state->printZone(os);
    return os.str();
}

// ---- the owner model --------------------------------------------------------------

struct Owned
{
    std::string locations; // one letter per process, A or B
    int32_t owner;
    int32_t last;
    std::vector<int32_t> v;
    std::string zone;
};

// Builds the system and, beside it, the records that tell the filter which variables, clocks and
// processes belong to which element. state() turns a written row into a state, canonicalise or put
// on the filter rewrites it, and expectState() compares the result with another row.
class OwnerModel
{
public:
    explicit OwnerModel(int32_t n) : model(processModel(n)), info(bounds)
    {
        System* system = model.system.get();
        owner = system->addStateVariable("owner", 0, n - 1, 0);
        last = system->addMetaVariable("last", 0, n - 1, 0);
        for (int32_t i = 0; i < n; ++i)
            v.push_back(system->addStateVariable("P(" + std::to_string(i) + ").v", 0, 5, 0));
        const ZEPH::type_t id = scalarType("id_t", n);
        info.addVariable(id, owner);
        info.addMetaVariable(ZEPH::type_t::createPrefix(id, ZEPH::META), last);
        // Whatever is added between pushIndex(i) and popIndex belongs to element i of id_t. These
        // entries change places when the elements are sorted, whereas owner and last, added
        // outside, stay where they are and have their values renamed.
        info.enterArray(id);
        for (int32_t i = 0; i < n; ++i) {
            info.pushIndex(i);
            info.addClock(model.clock("c" + std::to_string(i)));
            info.addVariable(intType, v[std::size_t(i)]);
            info.addProcess(i);
            info.popIndex();
        }
        info.leaveArray();
        // The filter keeps a copy of the records, so they must be complete here; canonicalise
        // raises Bug unless start has been called.
        filter.setScalarsets(info);
        filter.start();
        filter.connect(&sink);
    }
    // The destructor body runs before the members are destroyed, so the collected states return to
    // the pool while the system still exists.
    ~OwnerModel() { sink.recycleAll(); }

    SymbolicState* state(const Owned& o)
    {
        std::vector<int32_t> locations;
        for (char c : o.locations)
            locations.push_back(c == 'A' ? 0 : 1);
        SymbolicState* s = model.state(locations, o.zone);
        owner->setValue(s, o.owner);
        last->setValue(s, o.last);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i]->setValue(s, o.v[i]);
        return s;
    }

    // Both overloads write the same layout, for example "ABB owner=0 last=2 v=3,1,2", so a
    // mismatch shows the discrete values of both sides as one line of text each.
    std::string discrete(SymbolicState* s) const
    {
        std::string locations;
        std::vector<int32_t> values;
        for (std::size_t i = 0; i < v.size(); ++i) {
            locations += s->getLocation(int32_t(i))->getTemplateNumber() == 0 ? 'A' : 'B';
            values.push_back(v[i]->getValue(s));
        }
        return locations + " owner=" + std::to_string(owner->getValue(s))
            + " last=" + std::to_string(last->getValue(s)) + " v=" + join(values);
    }
    std::string discrete(const Owned& o) const
    {
        return o.locations + " owner=" + std::to_string(o.owner)
            + " last=" + std::to_string(o.last) + " v=" + join(o.v);
    }

    // The zone is compared as a set of valuations and not by its constraints, so the text in a row
    // may be written in another form. The size check comes on top, because an equal set could also
    // be spread over several members.
    void expectState(SymbolicState* s, const Owned& expected)
    {
        EXPECT_EQ(discrete(s), discrete(expected));
        EXPECT_EQ(s->getZone().size(), 1u);
        EXPECT_TRUE(sameValuations(s->getZone(), model.zone(expected.zone)))
            << zoneText(s) << " is not " << expected.zone;
    }

    // Members are built in this order: model must exist before filter takes its system, and bounds
    // before it is given to info. Moving filter or info up would hand them something not yet
    // built.
    ClockModel model;
    ConstantBounds bounds;
    ScalarsetInfo info;
    Variable* owner = nullptr;
    Variable* last = nullptr;
    std::vector<Variable*> v;
    SymmetryFilter filter{model.system.get()};
    Collect sink;
};

struct OwnerRow
{
    const char* what;
    Owned state;
    Owned representative;
};

// In the first row the elements sort as 2, 0, 1, so old index 2 becomes 0, 0 becomes 1 and 1
// becomes 2. Owner 2 turns into 0 and last 1 into 2; v {1, 2, 3} gives {3, 1, 2}, and the clocks
// move alike. In the row on elements that compare equal, owner 1 puts element 1 first, the other
// two keep their order, and last 0 becomes 1. The rows go through the criteria in turn: location,
// owner, v, clocks, then the old index.
const OwnerRow ownerRows[] = {
    {"the element whose process is in A sorts first; data, clocks and values follow",
     {"BBA", 2, 1, {1, 2, 3}, "c0==1,c1==2,c2==3"},
     {"ABB", 0, 2, {3, 1, 2}, "c0==3,c1==1,c2==2"}},
    {"the representative itself is left as it is",
     {"ABB", 0, 2, {3, 1, 2}, "c0==3,c1==1,c2==2"},
     {"ABB", 0, 2, {3, 1, 2}, "c0==3,c1==1,c2==2"}},
    {"another state of the class reaches the same representative",
     {"BAB", 1, 2, {1, 3, 2}, "c0==1,c1==3,c2==2"},
     {"ABB", 0, 2, {3, 1, 2}, "c0==3,c1==1,c2==2"}},
    {"with equal locations the element owner names sorts first",
     {"BBB", 2, 0, {1, 2, 3}, "c0==c1,c1==c2"},
     {"BBB", 0, 1, {3, 1, 2}, "c0==c1,c1==c2"}},
    {"then the smaller value",
     {"BBB", 0, 0, {0, 4, 2}, "c0==c1,c1==c2"},
     {"BBB", 0, 0, {0, 2, 4}, "c0==c1,c1==c2"}},
    {"elements that compare equal keep their index order",
     {"BBB", 1, 0, {2, 2, 2}, "c0==c1,c1==c2"},
     {"BBB", 0, 1, {2, 2, 2}, "c0==c1,c1==c2"}},
    {"then the clock that is at most the other",
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c2-c1<=0,c1<=3"},
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c1-c2<=0,c2<=3"}},
    {"a strict bound below 0 counts as at most 0",
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c2-c1<0,c1<=3"},
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c1-c2<0,c2<=3"}},
    {"unrelated clocks do not decide",
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c1<=3,c2<=4"},
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c1<=3,c2<=4"}},
    {"coinciding clocks do not decide",
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c1==c2,c1<=3"},
     {"AAA", 0, 0, {1, 1, 1}, "c0==0,c1==c2,c1<=3"}},
    {"the meta variable is renamed but takes no part in the order",
     {"AAA", 0, 2, {1, 1, 1}, "c0==c1,c1==c2"},
     {"AAA", 0, 2, {1, 1, 1}, "c0==c1,c1==c2"}},
};

// One stage for all rows, in order: a row sorted before must not change how
// the next is sorted.
TEST(SymmetryFilter, RewritesEachStateIntoItsRepresentative)
{
    OwnerModel m(3);
    for (const OwnerRow& row : ownerRows) {
        SCOPED_TRACE(row.what);
        SymbolicState* s = m.state(row.state);
        m.filter.canonicalise(s);
        m.expectState(s, row.representative);
        SymbolicState::recycle(s);
    }
}

TEST(SymmetryFilter, AScalarsetOfOneElementChangesNothing)
{
    OwnerModel m(1);
    const Owned only{"B", 0, 0, {4}, "c0<=2"};
    SymbolicState* s = m.state(only);
    m.filter.canonicalise(s);
    m.expectState(s, only);
    SymbolicState::recycle(s);
}

// ---- the pair model --------------------------------------------------------------

struct Paired
{
    std::string locations; // Q(0), Q(1)
    std::vector<int32_t> load;
    int32_t pick;
    std::vector<int32_t> succ;
    std::vector<int32_t> mine;
    std::string zone;
};

// b_t enters the records first, through load, and is sorted before a_t. The two are linked through
// mine, which belongs to an a_t element but holds a b_t value: sorting b_t renames it, and only
// then is it compared to order the a_t elements.
class PairModel
{
public:
    PairModel() : model(processModel(2)), info(bounds)
    {
        System* system = model.system.get();
        const ZEPH::type_t a = scalarType("a_t", 2);
        const ZEPH::type_t b = scalarType("b_t", 3);
        info.enterArray(b);
        for (int32_t k = 0; k < 3; ++k) {
            info.pushIndex(k);
            load.push_back(system->addStateVariable("load[" + std::to_string(k) + "]", 0, 9, 0));
            info.addVariable(intType, load.back());
            info.popIndex();
        }
        info.leaveArray();
        pick = system->addStateVariable("pick", 0, 2, 0);
        info.addVariable(b, pick);
        info.enterArray(b);
        for (int32_t k = 0; k < 3; ++k) {
            info.pushIndex(k);
            succ.push_back(system->addStateVariable("succ[" + std::to_string(k) + "]", 0, 2, 0));
            // succ is both indexed by b_t and filled with b_t values, so an exchange moves its
            // cells and also renames what they hold. load above holds plain integers, which move
            // but keep their values.
            info.addVariable(b, succ.back());
            info.popIndex();
        }
        info.leaveArray();
        info.enterArray(a);
        for (int32_t i = 0; i < 2; ++i) {
            info.pushIndex(i);
            info.addClock(model.clock("c" + std::to_string(i)));
            mine.push_back(system->addStateVariable("Q(" + std::to_string(i) + ").mine", 0, 2, 0));
            info.addVariable(b, mine.back());
            info.addProcess(i);
            info.popIndex();
        }
        info.leaveArray();
        filter.setScalarsets(info);
        filter.start();
        filter.connect(&sink);
    }
    ~PairModel() { sink.recycleAll(); }

    SymbolicState* state(const Paired& p)
    {
        std::vector<int32_t> locations;
        for (char c : p.locations)
            locations.push_back(c == 'A' ? 0 : 1);
        SymbolicState* s = model.state(locations, p.zone);
        for (std::size_t k = 0; k < 3; ++k) {
            load[k]->setValue(s, p.load[k]);
            succ[k]->setValue(s, p.succ[k]);
        }
        pick->setValue(s, p.pick);
        for (std::size_t i = 0; i < 2; ++i)
            mine[i]->setValue(s, p.mine[i]);
        return s;
    }

    // This overload takes plain values, so a table row can be written as text without building a
    // state; the overload below reads a state and ends here too.
    static std::string discrete(const std::string& locations, const std::vector<int32_t>& load,
                                int32_t pick, const std::vector<int32_t>& succ,
                                const std::vector<int32_t>& mine)
    {
        return locations + " load=" + join(load) + " pick=" + std::to_string(pick)
            + " succ=" + join(succ) + " mine=" + join(mine);
    }
    std::string discrete(SymbolicState* s) const
    {
        const auto values = [s](const std::vector<Variable*>& vs) {
            std::vector<int32_t> out;
            for (Variable* v : vs)
                out.push_back(v->getValue(s));
            return out;
        };
        std::string locations;
        for (int32_t i = 0; i < 2; ++i)
            locations += s->getLocation(i)->getTemplateNumber() == 0 ? 'A' : 'B';
        return discrete(locations, values(load), pick->getValue(s), values(succ), values(mine));
    }

    ClockModel model;
    ConstantBounds bounds;
    ScalarsetInfo info;
    std::vector<Variable*> load;
    Variable* pick = nullptr;
    std::vector<Variable*> succ;
    std::vector<Variable*> mine;
    SymmetryFilter filter{model.system.get()};
    Collect sink;
};

struct PairRow
{
    const char* what;
    Paired state;
    Paired representative;
};

// In the first row load {5, 3, 4} sorts the b_t elements as 1, 2, 0, which renames 1 to 0, 2 to 1
// and 0 to 2. pick 0 becomes 2, succ {1, 2, 0} is moved and renamed into the same values again,
// and mine {0, 2} becomes {2, 1}. Sorting a_t by mine then exchanges its two elements: mine is {1,
// 2} and the clock values change places. In the row with equal loads the order is 2, 1, 0, so pick
// 2 becomes 0 and both mine values 0 become 2.
const PairRow pairRows[] = {
    {"b_t by load, renaming pick, succ and mine; then a_t by mine, clocks following",
     {"AA", {5, 3, 4}, 0, {1, 2, 0}, {0, 2}, "c0==1,c1==2"},
     {"AA", {3, 4, 5}, 2, {1, 2, 0}, {1, 2}, "c0==2,c1==1"}},
    {"the other order of the a_t elements reaches the same representative",
     {"AA", {5, 3, 4}, 0, {1, 2, 0}, {2, 0}, "c0==2,c1==1"},
     {"AA", {3, 4, 5}, 2, {1, 2, 0}, {1, 2}, "c0==2,c1==1"}},
    {"the representative is left as it is",
     {"AA", {3, 4, 5}, 2, {1, 2, 0}, {1, 2}, "c0==2,c1==1"},
     {"AA", {3, 4, 5}, 2, {1, 2, 0}, {1, 2}, "c0==2,c1==1"}},
    {"equal loads: pick, then an element's own succ read as if exchanged; the a_t "
     "elements all compare equal",
     {"BB", {4, 4, 4}, 2, {2, 0, 1}, {0, 0}, "c0==c1"},
     {"BB", {4, 4, 4}, 0, {1, 2, 0}, {2, 2}, "c0==c1"}},
    // Element 1 passes 0 on succ[0] == 1, then 0 passes 1 back on its own
    // succ[0] == 1 against succ[1] == 0, read as 1 with the two exchanged.
    {"an element's own succ is compared as if the two were exchanged",
     {"AA", {4, 4, 5}, 2, {1, 0, 2}, {0, 0}, "c0==c1"},
     {"AA", {4, 4, 5}, 2, {1, 0, 2}, {0, 0}, "c0==c1"}},
    {"a_t by location, data and clock moving with the process",
     {"BA", {1, 2, 3}, 0, {0, 1, 2}, {1, 0}, "c0==5,c1<=2"},
     {"AB", {1, 2, 3}, 0, {0, 1, 2}, {0, 1}, "c0<=2,c1==5"}},
    {"a_t by clock when location and mine are equal",
     {"BB", {1, 2, 3}, 0, {0, 1, 2}, {1, 1}, "c1<=2,c0-c1>1"},
     {"BB", {1, 2, 3}, 0, {0, 1, 2}, {1, 1}, "c0<=2,c1-c0>1"}},
};

TEST(SymmetryFilter, SortsEveryScalarsetOnTheStateTheOnesBeforeLeft)
{
    PairModel m;
    ASSERT_EQ(m.filter.getScalarsets().size(), 2u);
    EXPECT_EQ(m.filter.getScalarsets()[0].size, 3); // b_t was met first
    for (const PairRow& row : pairRows) {
        SCOPED_TRACE(row.what);
        SymbolicState* s = m.state(row.state);
        m.filter.canonicalise(s);
        const Paired& e = row.representative;
        EXPECT_EQ(m.discrete(s), PairModel::discrete(e.locations, e.load, e.pick, e.succ, e.mine));
        EXPECT_TRUE(sameValuations(s->getZone(), m.model.zone(e.zone)))
            << zoneText(s) << " is not " << e.zone;
        SymbolicState::recycle(s);
    }
}

// ---- put -------------------------------------------------------------------------------

// Two members: in the first c0 < c1 puts element 0 before 1, in the second
// c1 < c0 the other way round; element 2 is in A and first in both.
const Owned split{"BBA", 2, 1, {1, 1, 1}, "c0-c1<0|c1-c0<0"};
// Old 0 becomes 1 and old 1 becomes 2, so c0-c1<0 reads c1-c2<0 and last 1 becomes 2.
const Owned splitFirst{"ABB", 0, 2, {1, 1, 1}, "c1-c2<0"};  // order 2, 0, 1
// Old 1 stays 1 and old 0 becomes 2, so c1-c0<0 also reads c1-c2<0. The two results differ in last
// alone, which takes no part in the sorting and so shows which order was applied.
const Owned splitSecond{"ABB", 0, 1, {1, 1, 1}, "c1-c2<0"}; // order 2, 1, 0

TEST(SymmetryFilter, PutsEachMemberOfAUnionAsASuccessorOfItsOwn)
{
    OwnerModel m(3);
    SymbolicState* s = m.state(split);
    // The two strict halves leave out c0 == c1, so no single zone covers exactly this union and it
    // stays in two members. The checks below need both.
    ASSERT_EQ(s->getZone().size(), 2u);
    // Which written member the federation lists first.
    const bool listedAsWritten =
        sameValuations(dbm::fed_t(s->getZone().front()), m.model.zone("c0-c1<0"));
    const Transition transition = emptyTransition();
    ExpressionRef condition(new Constant(1));
    Successor successor{PooledState(s), transition, condition};
    EXPECT_TRUE(m.filter.put(&successor));

    ASSERT_EQ(m.sink.states.size(), 2u);
    // The other member leaves first, with a new state and no condition.
    EXPECT_NE(m.sink.states[0], s);
    EXPECT_EQ(m.sink.transitions[0], transition);
    EXPECT_EQ(m.sink.conditions[0], nullptr);
    // The new state got the member that is not at the front of the federation: if the front is
    // c0-c1<0, this one held c1-c0<0 and sorts to splitSecond.
    m.expectState(m.sink.states[0], listedAsWritten ? splitSecond : splitFirst);
    // The incoming successor keeps the first.
    EXPECT_EQ(m.sink.states[1], s);
    EXPECT_EQ(successor.state.get(), s);
    EXPECT_EQ(m.sink.conditions[1], condition.get());
    m.expectState(s, listedAsWritten ? splitFirst : splitSecond);
}

TEST(SymmetryFilter, AnswersWhetherTheNextStageTookAnyOfTheSuccessors)
{
    struct Case
    {
        std::vector<bool> answers; // to the new state, then to the incoming one
        bool expected;
    };
    // The result is true when at least one of the two answers is. The rows with different answers,
    // in both orders, tell this apart from a stage that returns only the first or only the last
    // answer.
    const Case cases[] = {
        {{false, false}, false},
        {{true, false}, true},
        {{false, true}, true},
        {{true, true}, true},
    };
    for (const Case& c : cases) {
        OwnerModel m(3);
        m.sink.answers = c.answers;
        Successor successor{PooledState(m.state(split)), emptyTransition(), {}};
        EXPECT_EQ(m.filter.put(&successor), c.expected)
            << c.answers[0] << " then " << c.answers[1];
        EXPECT_EQ(m.sink.states.size(), 2u);
    }
}

TEST(SymmetryFilter, ASingleZoneLeavesAsTheIncomingSuccessor)
{
    OwnerModel m(3);
    // The sink's default answer of true could not show that the stage passes on what the next one
    // said, so this test refuses.
    m.sink.answers = {false};
    SymbolicState* s = m.state({"BBA", 2, 1, {1, 2, 3}, "c0==1,c1==2,c2==3"});
    Successor successor{PooledState(s), emptyTransition(), {}};
    EXPECT_FALSE(m.filter.put(&successor));
    ASSERT_EQ(m.sink.states.size(), 1u);
    EXPECT_EQ(m.sink.states[0], s);
    m.expectState(s, {"ABB", 0, 2, {3, 1, 2}, "c0==3,c1==1,c2==2"});
}

TEST(SymmetryFilter, GivesTheIncomingStateBackWhenTheNextStageRaises)
{
    OwnerModel m(3);
    // The first put carries the newly made state, so the raise comes while the incoming one has
    // not been passed on yet.
    m.sink.raiseAt = 1;
    SymbolicState* s = m.state(split);
    {
        // The successor ends with this block, before the pool is read, so a state it still holds
        // has been given back by then. A count of exactly 1 also rules out a second return.
        Successor successor{PooledState(s), emptyTransition(), {}};
        EXPECT_THROW(m.filter.put(&successor), std::runtime_error);
    }
    const std::vector<SymbolicState*>& pool = m.model.system->getFreeStates();
    EXPECT_EQ(std::count(pool.begin(), pool.end(), s), 1);
    // The new state was the next stage's.
    EXPECT_EQ(std::count(pool.begin(), pool.end(), m.sink.states[0]), 0);
}

// ---- configuration -------------------------------------------------------------------------

TEST(SymmetryFilter, CopiesTheRecordsAndHoldsTheSystem)
{
    ClockModel model = processModel(2);
    System* system = model.system.get();
    Variable* who = system->addStateVariable("who", 0, 1, 0);
    const int32_t held = system->references();
    // An optional lets the test end the filter's life with reset() and then look at the reference
    // count.
    std::optional<SymmetryFilter> filter(std::in_place, system);
    EXPECT_EQ(system->references(), held + 1);
    {
        ConstantBounds bounds;
        ScalarsetInfo info(bounds);
        const ZEPH::type_t id = scalarType("id_t", 2);
        info.addVariable(id, who);
        info.enterArray(id);
        for (int32_t i = 0; i < 2; ++i) {
            info.pushIndex(i);
            info.addProcess(i);
            info.popIndex();
        }
        info.leaveArray();
        filter->setScalarsets(info);
    }
    filter->start();
    ASSERT_EQ(filter->getScalarsets().size(), 1u);
    EXPECT_EQ(filter->getScalarsets()[0].data,
              (std::vector<ScalarsetCell>{{who->getIndex(), who->getStateCell()}}));

    // The record lived only until setScalarsets returned.
    SymbolicState* s = model.state({1, 0}, "true");
    // Process 1 is in A and process 0 in B, so the elements change places and the value 1 of who
    // becomes 0.
    who->setValue(s, 1);
    filter->canonicalise(s);
    EXPECT_EQ(s->getLocation(0)->getTemplateNumber(), 0);
    EXPECT_EQ(s->getLocation(1)->getTemplateNumber(), 1);
    EXPECT_EQ(who->getValue(s), 0);
    SymbolicState::recycle(s);

    filter.reset();
    EXPECT_EQ(system->references(), held);
}

TEST(SymmetryFilter, MustBeConfiguredAndStartedBeforeTheFirstState)
{
    OwnerModel m(3);
    SymbolicState* s = m.state({"ABB", 0, 0, {1, 1, 1}, "true"});
    // Two incomplete set-ups are tried: this filter has records and a system but no start, the
    // next one is started without a system. Both raise Bug, and s can be used again below.
    SymmetryFilter unstarted(m.model.system.get());
    unstarted.setScalarsets(m.info);
    EXPECT_THROW(unstarted.canonicalise(s), Bug);
    SymmetryFilter noSystem(nullptr);
    noSystem.setScalarsets(m.info);
    noSystem.start();
    EXPECT_THROW(noSystem.canonicalise(s), Bug);
    // Starting again is harmless.
    m.filter.start();
    m.filter.canonicalise(s);
    EXPECT_EQ(m.discrete(s), "ABB owner=0 last=0 v=1,1,1");
    SymbolicState::recycle(s);
}

TEST(SymmetryFilter, IsMadeByItsFactoryUnconnected)
{
    const StageSetup none{nullptr, nullptr, Reduction::none};
    // The factory gives out a plain pointer that the test owns and deletes. Making and deleting
    // the stage needs no system, no records and no start.
    pipeline::Connectable* stage = createSymmetryFilter(nullptr, "symmetry-filter", none);
    auto* filter = dynamic_cast<SymmetryFilter*>(stage);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->getScalarsets().empty());
    delete stage;
}

} // namespace
