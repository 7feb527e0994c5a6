// The lists of a model checker's searches take their page blocks from the
// store the checker was made with, and give them back there: a session's
// store, not the process's, is the one the command loop and the new handler
// work on.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "../../case_name.h"
#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

constexpr std::size_t kib = std::size_t(1) << 10;
constexpr std::size_t mib = std::size_t(1) << 20;

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

struct Case
{
    const char* name;
    Representation representation;
    SearchOrder order;
    const char* query;
    int32_t result;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const char* const mutex3 =
    "A[] not (P(1).cs && P(2).cs) && not (P(1).cs && P(3).cs) && not (P(2).cs && P(3).cs)";

// Every kind of list the options choose, under the searches that keep
// states: reachability (whose list the checker keeps for the next query),
// safety, liveness and leads-to (with a list of its inner search).
const Case cases[] = {
    {"FullZonesReachability", Representation::dbm, SearchOrder::breadthFirst, "E<> P(1).cs && P(3).req",
     JobResult::DOES_NOT_HOLD},
    {"CompactSafetyDepthFirst", Representation::compact, SearchOrder::depthFirst, mutex3, JobResult::HOLDS},
    {"BitStateSafety", Representation::underApproximation, SearchOrder::breadthFirst, mutex3,
     JobResult::MAY_HOLD},
    {"ConvexHullSafety", Representation::overApproximation, SearchOrder::breadthFirst, mutex3,
     JobResult::HOLDS},
    {"CompactLiveness", Representation::compact, SearchOrder::breadthFirst, "A<> P(1).x > 3",
     JobResult::DOES_NOT_HOLD},
    {"FullZonesLeadsTo", Representation::dbm, SearchOrder::breadthFirst, "P(1).req --> P(1).cs",
     JobResult::DOES_NOT_HOLD},
};

class ListPageBlocks : public ::testing::TestWithParam<Case>
{
};

// Fischer's protocol with three processes, checked by a checker made with
// a store of the test's own. The process's store holds blocks of the sizes
// the lists take first (a pool, a block of nodes) and room for more: a list
// that took from it would take those, one that gave back there would add
// to them.
TEST_P(ListPageBlocks, ComeFromAndGoBackToTheCheckersStore)
{
    const Case& c = GetParam();
    base::PageBlockStore& process = base::processPageBlocks();
    process.drop();
    for (const std::size_t bytes : {64 * kib, mib}) {
        void* block = process.take(bytes);
        process.give(block, bytes, 0);
    }
    const std::size_t processCount = process.keptCount();
    const std::size_t processBytes = process.keptBytes();

    base::PageBlockStore own;
    {
        ZEPH::TimedAutomataSystem model;
        const std::string text = bench_support::fischer(3);
        ASSERT_TRUE(buildSystemFromTextBuffer(text.c_str(), &model, true) && !model.hasErrors());
        Options options;
        options.representation = c.representation;
        options.order = c.order;
        const ModelCheckerRef checker = new ModelChecker(&model, options, own);
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(c.query);
        ASSERT_FALSE(model.hasErrors()) << c.query;
        ASSERT_EQ(builder->getProperties().size(), 1u);
        const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        checker->check(job.get());
        EXPECT_EQ(job->getResult(), c.result);
        EXPECT_EQ(process.keptCount(), processCount) << "a list took from the process's store";
        EXPECT_EQ(process.keptBytes(), processBytes) << "a list took from the process's store";
    }
    // Gone with the checker: the set's nodes and the pool of its zones (the
    // vectors of a compact set may need none) are back in the checker's
    // store.
    EXPECT_GE(own.keptCount(), 2u);
    EXPECT_GE(own.keptBytes(), mib + 64 * kib);
    EXPECT_EQ(process.keptCount(), processCount) << "a list gave back to the process's store";
    EXPECT_EQ(process.keptBytes(), processBytes) << "a list gave back to the process's store";
}

INSTANTIATE_TEST_SUITE_P(Table, ListPageBlocks, ::testing::ValuesIn(cases),
                         korven_test::namedBy(&Case::name));

} // namespace
