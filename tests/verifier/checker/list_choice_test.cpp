/*
 * Checks which list class the two factories create for a given representation, search order and
 * sweep-line setting, in what order a waiting list hands out its states, and which settings are
 * refused. Each case puts options and a compiled model into a search context, asks a factory for a
 * stage through the registry, and compares the outcome with a table. The test of the order also
 * drives the list: states go in through put, and references to them come out through get until
 * none is left.
 */
#include "base/page_blocks.h"
#include "verifier/checker/list_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "base/exceptions.h"
#include "tests/verifier/compiled_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/options.h"
#include "verifier/lists/bit_state_passed_waiting_list.h"
#include "verifier/lists/ch_passed_waiting_list.h"
#include "verifier/lists/css.h"
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/lists/passed_list.h"
#include "verifier/lists/sweep_line_passed_waiting_list.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

namespace {

// With n as the only variable, a state's integers are easy to find: n sits at index 0, which the
// test of the order confirms before relying on it.
const std::string plainModel =
    "int[0,7] n;\n"
    "process P() { state a; init a; trans a -> a { assign n = n + 1; }; }\n"
    "system P;\n";
// The same text with a progress measure appended, so the two models differ in nothing else.
const std::string progressModel = plainModel + "progress { n; }\n";

// A registry whose context holds the system and the settings of a
// compilation, as the factories read them.
struct ActiveCompilation
{
    // The context keeps plain pointers to the options member and to the system. The caller must
    // therefore keep the system alive for as long as the registry is used.
    ActiveCompilation(const SystemRef& system, int32_t representation, int32_t order,
                      bool sweepLineOff = false)
    {
        // Plain integers are cast here so that a case can also pass numbers the factories refuse,
        // such as 4 or -1.
        options.representation = Representation(representation);
        options.order = SearchOrder(order);
        options.environment.sweeplineDisabled = sweepLineOff;
        context.options = &options;
        context.system = system.get();
    }

    // Derived from the context anew on each call, so changes to the context belong before it.
    StageSetup setup() const { return searchSetup(context); }

    Options options;
    // Members are initialised in the order of declaration: the context is built from the stop
    // token and the registry from the context, so the three must stay in this order.
    StopToken stop;
    SearchContext context{base::processPageBlocks(), stop};
    FilterConfiguration registry{context};
};

// Dereferencing gives the class of the object itself, not the static type of the pointer. A null
// pointer would make typeid throw, so callers check for null first.
std::type_index classOf(const pipeline::Connectable* stage) { return typeid(*stage); }

TEST(PassedWaitingListChoice, FollowsRepresentationAndProgressMeasures)
{
    struct Case
    {
        const char* name;
        int32_t representation;
        int32_t order;
        bool progress;
        bool sweepLineOff;
        std::type_index list;
    };
    // A sweep-line class needs a model with progress measures, the switch left on, and a
    // representation other than 2. Representations 0 and 1 lead to the same classes.
    const Case cases[] = {
        {"FullZones", 0, 0, false, false, typeid(CSSPassedWaitingList)},
        {"Compact", 1, 0, false, false, typeid(CSSPassedWaitingList)},
        {"CompactSweepLine", 0, 1, true, false, typeid(CSSSweepLinePassedWaitingList)},
        {"CompactSweepLineSwitchedOff", 1, 0, true, true, typeid(CSSPassedWaitingList)},
        {"BitStateNeverSweeps", 2, 0, true, false, typeid(CSSBitStateHashingPassedWaitingList)},
        {"BitState", 2, 1, false, false, typeid(CSSBitStateHashingPassedWaitingList)},
        {"ConvexHull", 3, 0, false, false, typeid(CHPassedWaitingList)},
        {"ConvexHullSweepLine", 3, 0, true, false, typeid(CHSweepLinePassedWaitingList)},
        {"ConvexHullSweepLineSwitchedOff", 3, 0, true, true, typeid(CHPassedWaitingList)},
    };
    CompiledModel plain(plainModel);
    CompiledModel progress(progressModel);
    // Without a measure in this model the sweep-line rows would fail for a reason that has nothing
    // to do with the factory.
    ASSERT_FALSE(progress.system->getProgressMeasures().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveCompilation active(c.progress ? progress.system : plain.system, c.representation,
                                 c.order, c.sweepLineOff);
        std::unique_ptr<pipeline::Connectable> list(
            createPassedWaitingList(&active.registry, "passed-waiting-list", active.setup()));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(classOf(list.get()), c.list);
    }
}

TEST(PassedListChoice, FollowsTheRepresentation)
{
    struct Case
    {
        int32_t representation;
        std::type_index list;
    };
    // The model used below has progress measures, yet no sweep-line class is expected: a passed
    // list is chosen by its representation.
    const Case cases[] = {
        {0, typeid(CSSPassedList)},
        {1, typeid(CSSPassedList)},
        {2, typeid(BitStatePassedList)},
        {3, typeid(CHPassedList)},
    };
    CompiledModel progress(progressModel);
    for (const Case& c : cases) {
        ActiveCompilation active(progress.system, c.representation, 1);
        std::unique_ptr<pipeline::Connectable> list(
            createPassedList(&active.registry, "passed-list", active.setup()));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(classOf(list.get()), c.list) << c.representation;
    }
}

// The states come out with n = 0, 1, 2 in the order the list hands them
// out. The priority function ranks n = 1 first, then 0, then 2, an order
// neither a queue nor a stack gives.
int32_t rankOfN(const SymbolicState* state)
{
    // The lowest rank comes out first: n = 1 has rank 0, n = 0 has rank 1 and n = 2 has rank 2.
    // There is no bounds check, so n must lie between 0 and 2.
    static const int32_t ranks[] = {1, 0, 2};
    const int32_t n = state->getVariables()[0];
    return ranks[n];
}

std::vector<int32_t> handedOut(CompiledModel& m, int32_t order)
{
    ActiveCompilation active(m.system, 1, order);
    System* system = m.system.get();
    // Set for each order, though only orders 3 and 5 are expected to follow it, and in place
    // before the list is created and filled.
    active.registry.context().priority = rankOfN;
    std::unique_ptr<PassedWaitingList> list(
        dynamic_cast<PassedWaitingList*>(
            createPassedWaitingList(&active.registry, "passed-waiting-list", active.setup())));
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the check below returns before the null list is used.
    EXPECT_NE(list, nullptr);
    if (!list)
        return {};
    // The states differ in n, so none of them can be dropped as covered by another.
    for (int32_t n = 0; n < 3; ++n) {
        SymbolicState* state = system->createInitialState();
        state->getVariables()[0] = n;
        Successor successor{PooledState(state), nullptr, {}};
        list->put(&successor);
    }
    std::vector<int32_t> out;
    SymbolicStateReference* ref = nullptr;
    while (list->get(&ref)) {
        // A reference is not a state: its contents are written into a scratch state, from which n
        // is read before that state goes back to the pool.
        SymbolicState* state = SymbolicState::allocate(system);
        ref->getState(state);
        out.push_back(state->getVariables()[0]);
        ref->release(false);
        SymbolicState::recycle(state);
    }
    list->clear();
    return out;
}

TEST(PassedWaitingListChoice, WaitsInTheOrderOfTheSearch)
{
    struct Case
    {
        int32_t order;
        std::vector<int32_t> out;
    };
    const std::vector<int32_t> queue = {0, 1, 2}, stack = {2, 1, 0}, priority = {1, 0, 2};
    // The states go in as 0, 1, 2. Order 0 returns them as they came, orders 1, 2 and 4 newest
    // first, and orders 3 and 5 by rank.
    const Case cases[] = {
        {0, queue}, {1, stack}, {2, stack}, {3, priority}, {4, stack}, {5, priority},
    };
    CompiledModel m(plainModel);
    // n is the state's first integer.
    SymbolicState* probe = m.system->createInitialState();
    // Both rankOfN and handedOut read n by index. Setting it by name and finding the 3 at index 0
    // proves that they look at the right variable.
    ASSERT_TRUE(m.system->findVariable("n")->setValue(probe, 3));
    ASSERT_EQ(probe->getVariables()[0], 3);
    SymbolicState::recycle(probe);
    for (const Case& c : cases)
        EXPECT_EQ(handedOut(m, c.order), c.out) << "order " << c.order;
}

TEST(ListChoice, RefusesWhatTheEngineDoesNotKnow)
{
    struct Case
    {
        const char* name;
        int32_t representation;
        int32_t order;
        bool passedList;
        // Null where the list is to be created without complaint, as for a passed list given an
        // unknown order.
        const char* error;
        // Tells the two kinds of refusal apart: a Bug for an unknown order, a SystemException for
        // an unknown representation. With both wrong, the order is reported.
        bool bug;
    };
    // A representation is the client's option and comes unchecked from the
    // parser: an error reply, not the end of the engine.
    const Case cases[] = {
        {"PassedListRepresentation", 4, 0, true, "Representation not supported", false},
        {"PassedListNegativeRepresentation", -1, 0, true, "Representation not supported", false},
        {"WaitingListRepresentation", 4, 0, false, "Representation not supported", false},
        {"WaitingListOrder", 1, 6, false, "Order not supported", true},
        {"WaitingListNegativeOrder", 1, -1, false, "Order not supported", true},
        {"OrderBeforeRepresentation", 4, 6, false, "Order not supported", true},
        {"PassedListIgnoresOrder", 1, 6, true, nullptr, false},
    };
    CompiledModel m(plainModel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveCompilation active(m.system, c.representation, c.order);
        std::string error;
        bool bug = false;
        // The setup is computed inside the try as well, so a refusal raised there counts like one
        // from the factory. An exception of another type escapes and fails the test.
        try {
            std::unique_ptr<pipeline::Connectable> list(
                c.passedList ? createPassedList(&active.registry, "passed-list", active.setup())
                             : createPassedWaitingList(&active.registry, "passed-waiting-list",
                                                       active.setup()));
        } catch (const SystemException& e) {
            error = e.what();
        } catch (const Bug& e) {
            error = e.what();
            bug = true;
        }
        EXPECT_EQ(error, c.error ? c.error : "");
        EXPECT_EQ(bug, c.bug);
    }
}

} // namespace
