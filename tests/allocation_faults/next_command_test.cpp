// What a large search leaves to the command after it: the next query, or a
// new model, gives back the search's memory by the block, so it frees and
// allocates about as many blocks as it does in a fresh model checker.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "allocation_hook.h"
#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "tests/verifier/checker/quiet_job.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

// CSMA/CD with eight stations on the bus.
const std::string csma = bench_support::csma(9);

// Fischer's protocol for four processes: the model loaded next.
const std::string fischer = bench_support::fischer(4);

int32_t run(ModelChecker& checker, const char* query)
{
    const PropertyBuilderRef builder = checker.createPropertyBuilder();
    builder->parse(query);
    if (builder->getProperties().size() != 1)
        throw std::runtime_error(std::string("query refused: ") + query);
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    checker.check(job.get());
    const StatisticRecord* size = job->getStatistics() ? job->getStatistics()->find("Size") : nullptr;
    return size && size->provider ? size->provider->getStatistic(size->id) : -1;
}

struct Blocks
{
    uint64_t allocated;
    uint64_t freed;
};

Blocks countBlocks(const std::function<void()>& command)
{
    allocation_hook::set({true, 0, 0});
    command();
    const allocation_hook::Seen seen = allocation_hook::disarm();
    return {seen.counted, seen.freed};
}

class Model
{
public:
    explicit Model(const char* text)
    {
        if (!buildSystemFromTextBuffer(text, &model_, true) || model_.hasErrors())
            throw std::runtime_error("model refused");
    }
    ModelCheckerRef checker() { return new ModelChecker(&model_, Options(), base::processPageBlocks()); }

private:
    ZEPH::TimedAutomataSystem model_;
};

// The large search and the commands after it, each against the same
// command without the search. The next query is counted against a fresh
// model checker's first query, its compilation included: the model checker
// of the search may compile the model again for another kind of query. The
// new model is counted against one that replaces the large model unsearched.
TEST(NextCommand, CostsWhatItCostsInAFreshModelChecker)
{
    Model large(csma.c_str());
    Model next(fischer.c_str());
    const struct
    {
        const char* name;
        Model& model;
        const char* query;
    } cases[] = {
        {"the next query", large, "E<> true"},
        {"a new model and its first query", next, "A[] true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool sameModel = &c.model == &large;
        const auto command = [&](ModelCheckerRef& checker) {
            if (!checker || !sameModel)
                checker = c.model.checker();
            EXPECT_GT(run(*checker, c.query), 0);
        };
        ModelCheckerRef fresh = sameModel ? nullptr : large.checker();
        const Blocks alone = countBlocks([&] { command(fresh); });
        fresh = nullptr;

        ModelCheckerRef searched = large.checker();
        ASSERT_GT(run(*searched, "A[] true"), 0);
        const Blocks after = countBlocks([&] { command(searched); });
        searched = nullptr;

        EXPECT_LE(after.freed, 2 * alone.freed) << "fresh: " << alone.freed;
        EXPECT_LE(after.allocated, 2 * alone.allocated) << "fresh: " << alone.allocated;
    }
}

} // namespace
