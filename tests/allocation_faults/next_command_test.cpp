// What a large search leaves to the command after it: the next query, or a
// new model, gives back the search's memory by the block, so it frees and
// allocates about as many blocks as it does in a fresh model checker.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "allocation_hook.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};

// CSMA/CD with eight stations on the bus.
const char* const csma =
    "const int N = 9;\ntypedef int[1,N] id_t;\n"
    "chan begin, end;\nbroadcast chan busy, cd;\n"
    "process Bus() {\n"
    "  clock y;\n"
    "  state idle, active, collision { y < 26 };\n"
    "  init idle;\n"
    "  trans idle -> active { sync begin?; assign y = 0; },\n"
    "        active -> idle { sync end?; assign y = 0; },\n"
    "        active -> active { guard y >= 26; sync busy!; },\n"
    "        active -> collision { guard y < 26; sync begin?; assign y = 0; },\n"
    "        collision -> idle { guard y < 26; sync cd!; assign y = 0; };\n"
    "}\n"
    "process Station(const id_t i) {\n"
    "  clock x;\n"
    "  state wait, start { x <= 808 }, retry { x < 52 };\n"
    "  init wait;\n"
    "  trans wait -> start { sync begin!; assign x = 0; },\n"
    "        wait -> retry { sync busy?; assign x = 0; },\n"
    "        start -> wait { guard x == 808; sync end!; assign x = 0; },\n"
    "        start -> retry { sync cd?; assign x = 0; },\n"
    "        retry -> start { sync begin!; assign x = 0; },\n"
    "        retry -> retry { sync cd?; assign x = 0; };\n"
    "}\n"
    "system Bus, Station;\n";

// Fischer's protocol for four processes: the model loaded next.
const char* const fischer =
    "const int N = 4;\ntypedef int[1,N] id_t;\nint[0,N] id;\n"
    "process P(const id_t pid) {\n"
    "  clock x;\n"
    "  state A, req { x <= 2 }, wait, cs;\n"
    "  init A;\n"
    "  trans A -> req { guard id == 0; assign x = 0; },\n"
    "        req -> wait { assign x = 0, id = pid; },\n"
    "        wait -> req { guard id == 0; assign x = 0; },\n"
    "        wait -> cs { guard x > 2 && id == pid; },\n"
    "        cs -> A { assign id = 0; };\n"
    "}\nsystem P;\n";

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
    ModelCheckerRef checker() { return new ModelChecker(&model_, Options()); }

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
    Model large(csma);
    Model next(fischer);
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
