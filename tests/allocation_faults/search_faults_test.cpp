// A search that runs out of memory at any allocation ends with
// std::bad_alloc (which a command answers as exhausted memory), gives back
// every state it took from the pool and, with its model checker, all the
// memory it took, and leaves the model checker able to run the same query
// again with the same outcome. Memory stays refused
// while the search unwinds, as it does under an address-space limit, so
// whatever the clean-up would allocate fails too. Allocations are refused
// from the search's first successor on.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_hook.h"
#include "base/host_statistics.h"
#include "base/page_blocks.h"
#include "bench/models.h"
#include "dbm/fed.h"
#include "dbm/zone.h"
#include "model/typecheck/entry_points.h"
#include "tests/verifier/checker/quiet_job.h"
#include "tests/case_name.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/symbolic_state.h"

namespace {

// The hook's plan, set when the search hands on its first successor: the
// compilation and the building of the search are not what is tested.
allocation_hook::Plan pending;

struct ArmingStage : TraceStoreFilter
{
    using TraceStoreFilter::TraceStoreFilter;
    bool put(Successor* successor) override
    {
        if (!armed) {
            armed = true;
            // Once: a search run after it has the memory it wants.
            if (pending.armed)
                allocation_hook::set(pending);
            pending = {};
        }
        return TraceStoreFilter::put(successor);
    }
    bool armed = false;
};

class ArmingChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;
    void configurePipeline(Extrapolation extrapolationKind) override
    {
        ModelChecker::configurePipeline(extrapolationKind);
        getFilterConfiguration().set(
            stages::TRACESTORE_FILTER,
            [](FilterConfiguration*, const char*, const StageSetup& setup) -> pipeline::Connectable* {
                return new ArmingStage(setup.traceStore);
            });
    }
};

// Fischer's protocol for four processes.
const std::string fischer = bench_support::fischer(4);

// Three counters that rise one step at a time in any order: 22^3 discrete
// states, enough for every table of the passed list to grow.
const char* const counters =
    "int[0,21] a, b, c;\n"
    "process P() {\n"
    "  clock x;\n"
    "  state s;\n"
    "  init s;\n"
    "  trans s -> s { guard a < 21; assign a = a + 1; },\n"
    "        s -> s { guard b < 21; assign b = b + 1; },\n"
    "        s -> s { guard c < 21; assign c = c + 1, x = 0; };\n"
    "}\nsystem P;\n";

struct Outcome
{
    int32_t result = -1;
    int32_t stored = -1;
};

Outcome run(ModelChecker& checker, const char* query)
{
    const PropertyBuilderRef builder = checker.createPropertyBuilder();
    builder->parse(query);
    if (builder->getProperties().size() != 1)
        throw std::runtime_error(std::string("query refused: ") + query);
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    checker.check(job.get());
    Outcome outcome;
    outcome.result = job->getResult();
    const StatisticRecord* size = job->getStatistics() ? job->getStatistics()->find("Size") : nullptr;
    outcome.stored = size && size->provider ? size->provider->getStatistic(size->id) : -1;
    return outcome;
}

// The query on a checker whose armed allocation is refused: the search ends
// with exhausted memory, or answers as with memory where the refusal was
// absorbed. False where it ended with another error, which is reported.
bool endsOutOfMemory(ModelChecker& checker, const char* query, const Outcome& expected, bool sameStored)
{
    try {
        const Outcome outcome = run(checker, query);
        EXPECT_EQ(outcome.result, expected.result);
        if (sameStored) {
            EXPECT_EQ(outcome.stored, expected.stored);
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
        allocation_hook::disarm();
        ADD_FAILURE() << "the search ended with " << e.what() << " instead of exhausted memory";
        return false;
    }
    return true;
}

struct FaultRun
{
    const char* label;
    const char* model;
    const char* query;
    Representation representation;
    SearchOrder order;
    // Only allocations of at least this size fail: a large block runs into
    // the limit first, while small ones still come from free lists.
    std::size_t smallest;
    // At most this many fault points, spread evenly over the search's
    // allocations.
    uint64_t points;
};

void PrintTo(const FaultRun& r, std::ostream* out) { *out << r.label; }

class SearchOutOfMemory : public ::testing::TestWithParam<FaultRun>
{
};

// What the process has mapped, its heap included, less what the heap holds
// free for the next allocation: freed blocks below one still in use keep the
// heap from shrinking, and where they fall depends on the layout of the whole
// program, not on what the search gave back.
uint64_t mappedBytes()
{
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const uint64_t mapped = pages * uint64_t(sysconf(_SC_PAGESIZE));
#ifdef __GLIBC__
    return mapped - std::min<uint64_t>(mapped, mallinfo2().fordblks);
#else
    return mapped;
#endif
}

// As the engine does after a command: the pools' free slabs and the heap's
// free top go back.
void giveBack()
{
    dbm::releaseZonePools();
    base::giveBackFreedMemory();
}

// What the heap may keep at its top beyond what it held before. A small
// block freed into the allocator's per-thread cache stays in use as far as
// a trim is concerned; where one lies at the top, the freed space below it
// stays mapped (its pages are given back, its addresses are not). Which
// block lands there follows from the sizes of everything allocated before,
// down to the length of the program's own path, and has been seen to hold
// 1.6 MiB of a path search's table.
constexpr uint64_t heldAside = 2 << 20;

// Under the address sanitizer freed blocks wait in its quarantine and its
// shadow grows with every mapping, so what the process maps says nothing of
// what the engine gave back.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool mappingsTellWhatWasGivenBack = false;
#else
constexpr bool mappingsTellWhatWasGivenBack = true;
#endif

TEST_P(SearchOutOfMemory, EndsCleanlyAtEveryAllocation)
{
    const FaultRun& r = GetParam();
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(r.model, &model, true) && !model.hasErrors());
    Options options;
    options.representation = r.representation;
    options.order = r.order;
    // The stage that arms the hook is in the pipeline of a search that
    // keeps its trace.
    options.traceKind = TraceKind::some;

    // What the search does with all the memory it wants, and how many
    // allocations it makes on the way.
    Outcome expected;
    uint64_t allocations = 0;
    {
        ModelCheckerRef checker = new ArmingChecker(&model, options, base::processPageBlocks());
        pending = {true, r.smallest, 0};
        expected = run(*checker, r.query);
        allocations = allocation_hook::disarm().counted;
    }
    ASSERT_GT(expected.stored, 0);
    ASSERT_GT(allocations, 0u);
    giveBack();
    const uint64_t held = mappedBytes();

    const uint64_t step = std::max<uint64_t>(1, allocations / r.points);
    for (uint64_t at = 1; at <= allocations; at += step) {
        SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(allocations));
        ModelCheckerRef checker = new ArmingChecker(&model, options, base::processPageBlocks());
        pending = {true, r.smallest, at};
        // A refusal that a cache absorbs may let the search end as usual.
        if (!endsOutOfMemory(*checker, r.query, expected, true))
            continue;
        const allocation_hook::Seen seen = allocation_hook::disarm();
        EXPECT_EQ(seen.unwinding, 0u) << "the way out allocated";
        SystemRef system = checker->getCompiledSystem();
        if (system) {
            // The query again, on the same model checker, with memory.
            const Outcome again = run(*checker, r.query);
            EXPECT_EQ(again.result, expected.result);
            EXPECT_EQ(again.stored, expected.stored);
        }
        checker = nullptr;
        if (system) {
            EXPECT_EQ(system->getStatesInUse(), 0u);
        }
        system = nullptr;
        giveBack();
        if (mappingsTellWhatWasGivenBack) {
            EXPECT_LE(mappedBytes(), held + heldAside) << "the search's memory stays taken";
        }
        if (HasFailure())
            break;
    }
}

constexpr Representation dbm = Representation::dbm;
constexpr Representation compact = Representation::compact;
constexpr Representation hull = Representation::overApproximation;
constexpr SearchOrder bfs = SearchOrder::breadthFirst;
constexpr SearchOrder dfs = SearchOrder::depthFirst;
constexpr std::size_t any = 0;
constexpr std::size_t large = 16 * 1024;

const FaultRun faultRuns[] = {
    {"every allocation, breadth first", fischer.c_str(), "A[] true", compact, bfs, any, 120},
    {"every allocation, depth first", fischer.c_str(), "A[] not (P(1).cs && P(2).cs)", dbm, dfs, any, 120},
    {"every allocation, finds", fischer.c_str(), "E<> P(3).cs && P(1).wait", compact, bfs, any, 60},
    {"every allocation, convex hulls", fischer.c_str(), "A[] true", hull, bfs, any, 60},
    {"large blocks, breadth first", counters, "A[] true", compact, bfs, large, 1000},
    {"large blocks, depth first", counters, "A[] not (a == 21 && b == 21 && c == 22)", dbm, dfs,
     large, 1000},
    {"large blocks, convex hulls", counters, "A[] true", hull, bfs, large, 1000},
};

INSTANTIATE_TEST_SUITE_P(Searches, SearchOutOfMemory, ::testing::ValuesIn(faultRuns),
                         korven_test::namedBy(&FaultRun::label));

// A counter that one process raises step by step to N while a second one,
// with a clock of its own, waits: the searches that follow a path depth
// first hold every state of it. 9,000 deep, the path's table doubles its
// buckets.
const char* const deepPath =
    "int[0,N] a;\n"
    "process Counter() {\n"
    "  clock x;\n"
    "  state s { x <= 1 };\n"
    "  init s;\n"
    "  trans s -> s { guard a < N; assign a = a + 1, x = 0; };\n"
    "}\n"
    "process Idle() {\n"
    "  clock y;\n"
    "  state w;\n"
    "  init w;\n"
    "}\n"
    "system Counter, Idle;\n";

// The text with every N replaced by the depth.
std::string withDepth(const char* text, int32_t depth)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == 'N')
            out += std::to_string(depth);
        else
            out += *c;
    }
    return out;
}

struct PathFaultRun
{
    const char* label;
    // N stands for the depth.
    const char* query;
    int32_t depth;
    std::size_t smallest;
    uint64_t points;
};

void PrintTo(const PathFaultRun& r, std::ostream* out) { *out << r.label; }

class PathSearchOutOfMemory : public ::testing::TestWithParam<PathFaultRun>
{
};


// Memory runs out at one allocation after another: the search answers
// exhausted memory (or, where a cache absorbs the refusal, what it answers
// with memory), gives back every state it took and every block and record
// of its zones, the process maps no more than after a search that ran to
// its end, and the same query on the same model checker answers as it does
// in a fresh one.
TEST_P(PathSearchOutOfMemory, GivesBackWhatItTookAtEveryAllocation)
{
    const PathFaultRun& r = GetParam();
    ZEPH::TimedAutomataSystem model;
    const std::string text = withDepth(deepPath, r.depth);
    const std::string queryText = withDepth(r.query, r.depth);
    const char* const query = queryText.c_str();
    ASSERT_TRUE(buildSystemFromTextBuffer(text.c_str(), &model, true) && !model.hasErrors());
    Options options;
    options.traceKind = TraceKind::some;
    const auto fresh = [&] { return ModelCheckerRef(new ArmingChecker(&model, options, base::processPageBlocks())); };

    Outcome expected;
    uint64_t allocations = 0;
    {
        ModelCheckerRef checker = fresh();
        pending = {true, r.smallest, 0};
        expected = run(*checker, query);
        allocations = allocation_hook::disarm().counted;
    }
    ASSERT_GT(allocations, 0u);
    // What the process holds once a search that ran to its end gave back
    // what it took.
    giveBack();
    const std::size_t zoneRecords = dbm::zonePoolBytes();
    const uint64_t held = mappedBytes();

    const uint64_t step = std::max<uint64_t>(1, allocations / r.points);
    for (uint64_t at = 1; at <= allocations; at += step) {
        SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(allocations));
        ModelCheckerRef checker = fresh();
        pending = {true, r.smallest, at};
        if (!endsOutOfMemory(*checker, query, expected, false))
            continue;
        allocation_hook::disarm();
        if (const SystemRef system = checker->getCompiledSystem()) {
            EXPECT_EQ(system->getStatesInUse(), 0u);
            EXPECT_EQ(run(*checker, query).result, expected.result);
        }
        checker = nullptr;
        giveBack();
        EXPECT_LE(dbm::zonePoolBytes(), zoneRecords) << "the zones' blocks and records stay mapped";
        if (mappingsTellWhatWasGivenBack) {
            EXPECT_LE(mappedBytes(), held + heldAside) << "the search's memory stays taken";
        }
        if (HasFailure())
            break;
    }
}

// The path's table doubles into an array of 64 KiB.
constexpr std::size_t table = 64 * 1024;

const PathFaultRun pathFaultRuns[] = {
    {"A<>, every allocation", "A<> a == N", 200, any, 100},
    {"E[], every allocation", "E[] a < N", 200, any, 100},
    {"leads-to, every allocation", "a == 0 --> a == N", 200, any, 100},
    {"robust, every allocation", "A[]* a <= N", 200, any, 100},
    {"A<>, the table's blocks", "A<> a == N", 9000, table, 1000},
    {"E[], the table's blocks", "E[] a < N", 9000, table, 1000},
    {"leads-to, the table's blocks", "a == 0 --> a == N", 9000, table, 1000},
    {"robust, the table's blocks", "A[]* a <= N", 9000, table, 1000},
};

INSTANTIATE_TEST_SUITE_P(Paths, PathSearchOutOfMemory, ::testing::ValuesIn(pathFaultRuns),
                         korven_test::namedBy(&PathFaultRun::label));

// Two counters, each raised on a clock of its own, while a third clock
// bounds the whole run. Every kind of search shares the federations of its
// states, makes them private and empties them as it goes.
const char* const twoCounters =
    "clock x, y, z;\n"
    "int[0,2] a, b;\n"
    "process P() {\n"
    "  state s { x <= 3 && z <= 16 };\n"
    "  init s;\n"
    "  trans s -> s { guard a < 2 && x >= 1; assign a = a + 1, x = 0; },\n"
    "        s -> s { guard b < 2 && y >= 2; assign b = b + 1, y = 0; };\n"
    "}\nsystem P;\n";

struct FederationFaultRun
{
    const char* label;
    // Run first, with all the memory they want, on the same model checker.
    std::vector<const char*> before;
    const char* query;
};

// At most this many fault points, spread evenly over a search's allocations
// of a record's size: every one of them for the searches that keep no path,
// one in four or so for the liveness searches.
constexpr uint64_t federationFaultPoints = 64;

void PrintTo(const FederationFaultRun& r, std::ostream* out) { *out << r.label; }

class FederationRecordsRunOut : public ::testing::TestWithParam<FederationFaultRun>
{
};

// Memory runs out at allocations of a federation's record in turn (and of
// whatever else has a record's size): the search answers exhausted
// memory or what it answers with memory, holds no record twice (a build
// whose pools hand out records from the heap lets the sanitizer see each
// one), gives back every state it took, and the same query on the same
// model checker answers as in a fresh one.
TEST_P(FederationRecordsRunOut, NoRecordIsGivenBackTwice)
{
    const FederationFaultRun& r = GetParam();
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(twoCounters, &model, true) && !model.hasErrors());
    Options options;
    options.traceKind = TraceKind::some;
    const auto prepared = [&] {
        ModelCheckerRef checker = new ArmingChecker(&model, options, base::processPageBlocks());
        for (const char* query : r.before)
            run(*checker, query);
        return checker;
    };
    constexpr std::size_t node = sizeof(dbm::fed_node_t);
    constexpr std::size_t header = sizeof(dbm::fed_rep_t);
    constexpr std::size_t smallest = node < header ? node : header;
    constexpr std::size_t largest = node < header ? header : node;

    Outcome expected;
    uint64_t allocations = 0;
    {
        ModelCheckerRef checker = prepared();
        pending = {true, smallest, 0, largest};
        expected = run(*checker, r.query);
        allocations = allocation_hook::disarm().counted;
    }
    ASSERT_GT(allocations, 0u);

    const uint64_t step = std::max<uint64_t>(1, allocations / federationFaultPoints);
    for (uint64_t at = 1; at <= allocations; at += step) {
        SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(allocations));
        ModelCheckerRef checker = prepared();
        pending = {true, smallest, at, largest};
        if (!endsOutOfMemory(*checker, r.query, expected, true))
            continue;
        const allocation_hook::Seen seen = allocation_hook::disarm();
        EXPECT_EQ(seen.unwinding, 0u) << "the way out allocated";
        if (const SystemRef system = checker->getCompiledSystem()) {
            EXPECT_EQ(system->getStatesInUse(), 0u);
            const Outcome again = run(*checker, r.query);
            EXPECT_EQ(again.result, expected.result);
            EXPECT_EQ(again.stored, expected.stored);
        }
        checker = nullptr;
        if (HasFailure())
            break;
    }
}

const FederationFaultRun federationFaultRuns[] = {
    {"A[]", {}, "A[] not (a == 2 && b == 2)"},
    {"E<>", {}, "E<> a == 2 && b == 1"},
    {"sup", {}, "sup: z"},
    {"A<>", {}, "A<> a == 2"},
    {"E[]", {}, "E[] z <= 16"},
    {"leads-to", {}, "a == 1 --> b == 2"},
    {"deadlock", {}, "A[] not deadlock"},
    {"robust", {}, "A[]* a <= 2"},
    {"A<> after A[] and sup", {"A[] not (a == 2 && b == 2)", "sup: z"}, "A<> a == 2"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, FederationRecordsRunOut, ::testing::ValuesIn(federationFaultRuns),
                         korven_test::namedBy(&FederationFaultRun::label));

} // namespace
