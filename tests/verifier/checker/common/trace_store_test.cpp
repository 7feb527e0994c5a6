/*
 * Exercises a store that keeps search steps as trees, each step holding a transition and the index
 * of its parent, and the traces built by following parents from a step towards its root. Most
 * tests share a fixture of seven steps whose transitions differ only by address, so comparing
 * pointers shows which steps a trace visits and in what order. Joined traces and the cursors of
 * the single trace types are checked next. The last tests drive the filter that adds a step before
 * handing a successor on, and takes it back if the next stage declines.
 */
#include "verifier/checker/common/trace_store.h"

#include <gtest/gtest.h>

#include <optional>

#include <array>
#include <deque>
#include <vector>

#include "tests/case_name.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

// Transitions the store never looks into: only their addresses matter.
struct Transitions
{
    // A deque, because push_back leaves the addresses of its elements valid; a vector could move
    // the arrays and leave earlier transitions dangling.
    std::deque<std::array<Edge*, 1>> arrays;

    Transition make()
    {
        arrays.push_back({nullptr});
        return arrays.back().data();
    }
};

std::vector<Transition> read(Trace& t)
{
    std::vector<Transition> out;
    // Rewinding first makes the result independent of where the cursor stood; the trace is left at
    // its end.
    for (t.rewind(); !t.atEnd(); t.next())
        out.push_back(t.current());
    return out;
}

// The tree
//   0 (root) - 1 - 2 - 3
//            \ 4
//   5 (root) - 6
// with transition t[i] on step i.
struct Tree : ::testing::Test
{
    Transitions pool;
    base::ObjectRef<MemoryTraceStore> store{new MemoryTraceStore};
    std::vector<Transition> t;

    void SetUp() override
    {
        const int32_t parents[] = {-1, 0, 1, 2, 0, -1, 5};
        for (int32_t p : parents) {
            // A root has parent -1 and a null transition, so t[0] and t[5] are null. Indices
            // follow the order of adding, so entry i of parents belongs to step i.
            t.push_back(p == -1 ? nullptr : pool.make());
            store->add(t.back(), p);
        }
    }
};

TEST(MemoryTraceStore, IndicesCountTheStepsAndARemovedIndexIsReused)
{
    Transitions pool;
    MemoryTraceStore store;
    EXPECT_EQ(store.add(nullptr, -1), 0);
    EXPECT_EQ(store.add(pool.make(), 0), 1);
    EXPECT_EQ(store.add(pool.make(), 1), 2);
    store.removeLast();
    EXPECT_EQ(store.stepCount(), 2);
    const Transition again = pool.make();
    // Index 2 comes back with a new parent: 0 now, where the removed step had 1.
    EXPECT_EQ(store.add(again, 0), 2);
    EXPECT_EQ(store.step(2).transition, again);
    EXPECT_EQ(store.step(2).parent, 0);
}

TEST(MemoryTraceStore, StepsLiveAcrossBlocks)
{
    Transitions pool;
    MemoryTraceStore store;
    // Three full blocks and five steps more, so the chain crosses three block boundaries.
    const int32_t n = 3 * MemoryTraceStore::blockSize + 5;
    std::vector<Transition> chain;
    store.add(nullptr, -1);
    for (int32_t i = 1; i < n; ++i) {
        chain.push_back(pool.make());
        ASSERT_EQ(store.add(chain.back(), i - 1), i);
    }
    // The root adds no transition, so the trace has n - 1 entries and chain[i - 1] belongs to step
    // i.
    EXPECT_EQ(read(*store.getTrace(n - 1)), chain);

    // Down to the end of the first block and back over the boundary.
    while (store.stepCount() > MemoryTraceStore::blockSize)
        store.removeLast();
    const Transition over = pool.make();
    // With blockSize steps left, the new one takes the first place of the second block again. Its
    // parent is 7, so its trace is steps 1 to 7, the first seven entries of chain, and then
    // itself.
    EXPECT_EQ(store.add(over, 7), MemoryTraceStore::blockSize);
    const std::vector<Transition> expected(chain.begin(), chain.begin() + 7);
    std::vector<Transition> withOver = expected;
    withOver.push_back(over);
    EXPECT_EQ(read(*store.getTrace(MemoryTraceStore::blockSize)), withOver);
}

TEST_F(Tree, ATraceRunsFromTheRootsFirstChildDownToTheStep)
{
    struct Case
    {
        int32_t step;
        std::vector<Transition> transitions;
    };
    // The roots 0 and 5 give empty traces, as a root's null transition is not part of a trace.
    // Step 4 gives t[4] alone: the walk follows parents, not neighbouring indices.
    const Case cases[] = {
        {0, {}}, {1, {t[1]}}, {3, {t[1], t[2], t[3]}}, {4, {t[4]}}, {5, {}}, {6, {t[6]}},
    };
    for (const Case& c : cases) {
        TraceRef trace = store->getTrace(c.step);
        EXPECT_EQ(trace->size(), int32_t(c.transitions.size())) << c.step;
        // A new trace is rewound.
        if (c.transitions.empty())
            EXPECT_TRUE(trace->atEnd()) << c.step;
        else
            EXPECT_EQ(trace->current(), c.transitions.front()) << c.step;
        EXPECT_EQ(read(*trace), c.transitions) << c.step;
    }
}

TEST_F(Tree, TheTraceOfNoStepIsEmptyAndCurrentIsTheEmptyTransition)
{
    TraceRef trace = store->getTrace(-1);
    // -1 stands for no step and is answered with an empty trace object, not a null handle, so a
    // caller can walk it like any other.
    ASSERT_NE(dynamic_cast<NullTrace*>(trace.get()), nullptr);
    EXPECT_EQ(trace->size(), 0);
    EXPECT_TRUE(trace->atEnd());
    EXPECT_EQ(trace->current(), emptyTransition());
    trace->next();
    trace->rewind();
    EXPECT_TRUE(trace->atEnd());
}

TEST_F(Tree, AnIndexTheStoreNeverGaveIsRefused)
{
    // Seven steps make 7 the first index past the end. -1 is not in this list, as it is the one
    // negative index getTrace accepts.
    for (int32_t i : {7, 100, -2, INT32_MIN})
        EXPECT_THROW(store->getTrace(i), Bug) << i;
    store->removeLast();
    EXPECT_THROW(store->getTrace(6), Bug);
}

TEST_F(Tree, AParentThatIsNoEarlierStepIsRefused)
{
    // Such a step would make the walk to the root loop or leave the store.
    for (int32_t parent : {7, 8, -2})
        EXPECT_THROW(store->add(pool.make(), parent), Bug) << parent;
    // A refused step leaves nothing behind: the count is still that of the fixture.
    EXPECT_EQ(store->stepCount(), 7);
    store->removeLast();
    // Six steps are left, so the new one would get index 6 and be its own parent.
    EXPECT_THROW(store->add(pool.make(), 6), Bug);
    MemoryTraceStore empty;
    EXPECT_THROW(empty.removeLast(), Bug);
}

TEST_F(Tree, ParentsAreReadBackAndAStepTheStoreLacksIsRefused)
{
    const int32_t parents[] = {-1, 0, 1, 2, 0, -1, 5};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(store->getParent(i), parents[i]) << i;
    // Unlike getTrace, getParent refuses -1 too: no step means no parent to read.
    for (int32_t i : {7, -1, -2})
        EXPECT_THROW(store->getParent(i), Bug) << i;
    store->removeLast();
    EXPECT_THROW(store->getParent(6), Bug);
}

TEST_F(Tree, OnlyTheStepsUnderARootLeadBackToOne)
{
    // A successor of a state whose index was lost: its step hangs from -1
    // but took a transition, and so do the steps below it.
    const int32_t loose = store->add(pool.make(), -1);
    const int32_t below = store->add(pool.make(), loose);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_TRUE(store->reachesRoot(i)) << i;
    // An index without a step gets a plain false here, where getParent would throw.
    for (int32_t i : {loose, below, -1, below + 1})
        EXPECT_FALSE(store->reachesRoot(i)) << i;
}

TEST_F(Tree, ATraceStaysAsItWasWhenTheStoreChanges)
{
    TraceRef trace = store->getTrace(6);
    store->removeLast();
    store->add(pool.make(), 0);
    // Index 6 now names a different step under root 0, yet the trace still gives the old
    // transition: it does not look its steps up in the store while being read.
    EXPECT_EQ(read(*trace), std::vector<Transition>{t[6]});
}

struct PartCase
{
    const char* name;
    int32_t from;
    int32_t to;
    std::vector<int32_t> steps; // whose transitions the trace holds
};

// Tree already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PartOfATrace : public Tree, public ::testing::WithParamInterface<PartCase>
{
};

TEST_P(PartOfATrace, HoldsTheStepsAfterFromDownToTo)
{
    const PartCase& c = GetParam();
    std::vector<Transition> expected;
    for (int32_t s : c.steps)
        expected.push_back(t[std::size_t(s)]);
    TraceRef trace = store->createTrace(c.from, c.to);
    EXPECT_EQ(trace->size(), int32_t(expected.size()));
    EXPECT_EQ(read(*trace), expected);
}

// The step "from" is itself left out: 1 to 3 holds t[2] and t[3]. Equal ends, a negative "to" and
// an end past the last step all give an empty trace, not an error.
INSTANTIATE_TEST_SUITE_P(Cases, PartOfATrace,
                         ::testing::Values(PartCase{"same step", 2, 2, {}},
                                           PartCase{"same root", 0, 0, {}},
                                           PartCase{"to none", 1, -1, {}},
                                           PartCase{"to below none", 1, -2, {}},
                                           PartCase{"to past the end", 1, 7, {}},
                                           PartCase{"from past the end", 7, 3, {}},
                                           PartCase{"child", 1, 2, {2}},
                                           PartCase{"root to child", 0, 1, {1}},
                                           PartCase{"root to deepest", 0, 3, {1, 2, 3}},
                                           PartCase{"middle", 1, 3, {2, 3}},
                                           PartCase{"other tree", 5, 6, {6}}),
                         korven_test::namedBy(&PartCase::name));

TEST_F(Tree, APartWhoseWalkMeetsARootFirstIsABug)
{
    struct Case
    {
        int32_t from;
        int32_t to;
    };
    // Sibling, descendant before ancestor, other tree, no "from", root "to".
    const Case cases[] = {{4, 3}, {3, 1}, {1, 6}, {-1, 3}, {-1, 1}, {2, 0}};
    for (const Case& c : cases) {
        try {
            store->createTrace(c.from, c.to);
            ADD_FAILURE() << c.from << " " << c.to;
        } catch (const Bug& e) {
            EXPECT_STREQ(e.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
        }
        // The exception leaves the store as it was and still readable.
        EXPECT_EQ(store->stepCount(), 7);
        EXPECT_EQ(read(*store->getTrace(3)), (std::vector<Transition>{t[1], t[2], t[3]}));
    }
}

TEST_F(Tree, JoinedTracesVisitTheFirstThenTheSecond)
{
    TraceRef first = store->getTrace(2);      // t1 t2
    TraceRef second = store->createTrace(0, 3); // t1 t2 t3
    // Moves the first part off its start, so that the check of current() below can tell whether
    // joining rewound it.
    first->next();
    TraceRef joined = concatTraces(first, second);
    ASSERT_NE(dynamic_cast<ConcatTrace*>(joined.get()), nullptr);
    EXPECT_EQ(joined->size(), 5);
    // Joining rewinds the parts.
    EXPECT_EQ(joined->current(), t[1]);
    const std::vector<Transition> expected = {t[1], t[2], t[1], t[2], t[3]};
    EXPECT_EQ(read(*joined), expected);
    EXPECT_TRUE(joined->atEnd());
    joined->next();
    EXPECT_TRUE(joined->atEnd());
    EXPECT_EQ(read(*joined), expected);

    // A join of joins, and of a one-step trace.
    TraceRef one(new OneStepTrace(t[6]));
    // joined has just been read to its end, so all six transitions come out only if rewinding
    // reaches through the inner join to both of its parts.
    TraceRef longer = concatTraces(joined, one);
    EXPECT_EQ(longer->size(), 6);
    std::vector<Transition> more = expected;
    more.push_back(t[6]);
    EXPECT_EQ(read(*longer), more);
}

TEST_F(Tree, AnEmptyPartIsLeftOutOfAJoin)
{
    TraceRef some = store->getTrace(3);
    TraceRef none = store->getTrace(-1);
    TraceRef rootOnly = store->getTrace(0);
    // The other part is handed back as the very same object, with no join around it.
    EXPECT_EQ(concatTraces(none, some).get(), some.get());
    EXPECT_EQ(concatTraces(rootOnly, some).get(), some.get());
    EXPECT_EQ(concatTraces(some, none).get(), some.get());
    EXPECT_EQ(concatTraces(some, rootOnly).get(), some.get());
    // With both parts empty the second one is the answer.
    EXPECT_EQ(concatTraces(none, rootOnly).get(), rootOnly.get());
}

TEST(Traces, OneStepAndCopiedTracesMoveTheirCursorsAsDocumented)
{
    Transitions pool;
    const Transition a = pool.make();
    const Transition b = pool.make();

    OneStepTrace one(a);
    EXPECT_EQ(one.size(), 1);
    EXPECT_FALSE(one.atEnd());
    EXPECT_EQ(one.current(), a);
    one.next();
    EXPECT_TRUE(one.atEnd());
    one.rewind();
    EXPECT_FALSE(one.atEnd());

    MTSTrace copied({a, b});
    copied.next();
    EXPECT_EQ(copied.current(), b);
    copied.next();
    copied.next();
    EXPECT_TRUE(copied.atEnd());
    // Read past the end, it answers the empty transition, not what lies
    // after its copy.
    EXPECT_EQ(copied.current(), emptyTransition());
    copied.rewind();
    EXPECT_EQ(copied.current(), a);
}

// The stage after the trace store: answers as told and notes the trace
// index its successor's state carried.
struct Downstream : pipeline::Sink<Successor>
{
    bool answer = true;
    // Neither an index nor the -1 of no step, so an unchanged -2 shows that put was not called.
    int32_t seen = -2;
    bool put(Successor* successor) override
    {
        seen = successor->state->getTraceIndex();
        return answer;
    }
};

TEST(TraceStoreFilter, KeepsTheStepOfASuccessorOnlyWhenTheNextStageKeepsIt)
{
    struct Case
    {
        bool kept;
        int32_t steps;
    };
    // Two steps are there beforehand. A kept successor makes them three; a declined one has its
    // step taken back, leaving two.
    for (Case c : {Case{true, 3}, Case{false, 2}}) {
        testing_support::StateModel model({1}, {"x"});
        model.finish();
        base::ObjectRef<MemoryTraceStore> store(new MemoryTraceStore);
        store->add(nullptr, -1);
        store->add(nullptr, 0);
        TraceStoreFilter filter(store.get());
        Downstream next;
        next.answer = c.kept;
        filter.connect(&next);

        SymbolicState* state = SymbolicState::allocate(model.system.get());
        // The state arrives with the index of its parent step. It is 0 although the newest step is
        // 1, so the parent checked below must come from the state and not from the order of
        // adding.
        state->setTraceIndex(0);
        // Only the address of this int is used, as a non-null edge to compare; nothing may read an
        // Edge through it.
        int edgeStandIn = 0;
        Edge* buffer[2] = {reinterpret_cast<Edge*>(&edgeStandIn), nullptr};
        // The state is only lent to the successor, so the test still owns it and recycles it at
        // the end.
        Successor successor{PooledState::lend(state), buffer, {}};

        EXPECT_EQ(filter.put(&successor), c.kept);
        // The next stage already sees the new step's index, 2, in place of the parent's 0, even
        // when it goes on to decline.
        EXPECT_EQ(next.seen, 2);
        ASSERT_EQ(store->stepCount(), c.steps);
        if (c.kept) {
            EXPECT_EQ(store->step(2).parent, 0);
            // The buffer belongs to the stage before: the step keeps its own copy.
            buffer[0] = nullptr;
            EXPECT_EQ(store->step(2).transition[0], reinterpret_cast<Edge*>(&edgeStandIn));
        } else {
            // The declined step's index is free again and goes to the next one added.
            EXPECT_EQ(store->add(nullptr, 1), 2);
        }
        SymbolicState::recycle(state);
    }
}

TEST(TraceStoreFilter, AStepTheStoreRefusesGivesTheStateBackToThePool)
{
    testing_support::StateModel model({1}, {"x"});
    model.finish();
    base::ObjectRef<MemoryTraceStore> store(new MemoryTraceStore);
    store->add(nullptr, -1);
    TraceStoreFilter filter(store.get());
    Downstream next;
    filter.connect(&next);

    SymbolicState* state = SymbolicState::allocate(model.system.get());
    // A parent past the newest step.
    state->setTraceIndex(1);
    {
        // Here the successor owns the state, so it goes back to the pool when the block ends;
        // recycling it by hand as well would return it twice.
        Successor successor{PooledState(state), emptyTransition(), {}};
        EXPECT_THROW(filter.put(&successor), Bug);
    }
    // The refusal came before the successor was passed on.
    EXPECT_EQ(next.seen, -2);
    EXPECT_EQ(store->stepCount(), 1);
    // The pool hands out the newest free state first.
    SymbolicState* again = SymbolicState::allocate(model.system.get());
    EXPECT_EQ(again, state);
    SymbolicState::recycle(again);
}

TEST(TraceStoreFilter, ConfigureKeepsItsOwnHandleOfTheStore)
{
    MemoryTraceStore* raw = new MemoryTraceStore;
    // Optional, so that the filter can be built inside the block below and outlive the handle
    // there.
    std::optional<TraceStoreFilter> filter;
    {
        base::ObjectRef<MemoryTraceStore> store(raw);
        filter.emplace(raw);
    }
    // Still alive through the stage's handle.
    EXPECT_EQ(raw->add(nullptr, -1), 0);
}

} // namespace
