// A statistical query on a model checker, prepared the way a check
// prepares it (current job, compiled system, compiled property), so that a
// test can run the common frame with a checker of its own choice, or the
// whole check.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/page_blocks.h"
#include "base/random.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/channel.h"
#include "verifier/smc/statistical_searches.h"

namespace smc_testing {

// Clocks: x; each step of a run waits 1 and counts in n.
inline const char* const ticks = "clock x;\nint[0,100] n;\n"
                                 "process P() { state A { x <= 1 }; init A;\n"
                                 "  trans A -> A { guard x >= 1; assign n = n + 1, x = 0; }; }\n"
                                 "system P;\n";

class ProbeJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override { ++ticks; }
    void reportError(const std::string& message) override { errors += message; }
    int32_t ticks = 0;
    std::string errors;
};

// The defaults the entry point writes into the options block.
inline Options statisticalOptions()
{
    Options options;
    options.deltaMinus = 0.01;
    options.deltaPlus = 0.01;
    options.dt = 0.01;
    options.alpha = 0.05;
    options.beta = 0.05;
    options.epsilon = 0.05;
    options.u0 = 0.9;
    options.u1 = 1.1;
    options.resolution = 4000;
    return options;
}

struct SmcQuery
{
    explicit SmcQuery(const char* text, const Options& options = statisticalOptions(),
                      int32_t seed = 4711)
        : seeds(seed)
    {
        const bool clean = buildSystemFromTextBuffer(text, &model, true);
        EXPECT_TRUE(clean && !model.hasErrors()) << text;
        checker = new ModelChecker(&model, options, base::processPageBlocks(), &seeds);
        installStatisticalSearches(*checker);
    }
    ~SmcQuery()
    {
        if (checker)
            checker->setCurrentJob(nullptr);
        current = nullptr;
        checker = nullptr;
    }
    SmcQuery(const SmcQuery&) = delete;
    SmcQuery& operator=(const SmcQuery&) = delete;

    base::ObjectRef<ProbeJob> job(const char* query)
    {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        EXPECT_FALSE(model.hasErrors()) << query;
        EXPECT_EQ(builder->getProperties().size(), 1u) << query;
        return new ProbeJob(builder->getProperties().front());
    }

    // The job of the query, current and compiled, ready for a search; kept
    // here while it is current.
    base::ObjectRef<ProbeJob> prepare(const char* query)
    {
        current = job(query);
        checker->setCurrentJob(current.get());
        checker->compileSystem(ExtrapolationInfo(), false);
        checker->compileProperty(current.get());
        current->setResult(JobResult::STARTED);
        return current;
    }

    // The whole check, as "modelCheck" runs it.
    base::ObjectRef<ProbeJob> check(const char* query)
    {
        base::ObjectRef<ProbeJob> j = job(query);
        checker->check(j.get());
        return j;
    }

    // What the last check found.
    StatisticalResult& result() { return checker->getStatisticalResult(); }

    base::SeedSequence seeds;
    ZEPH::TimedAutomataSystem model;
    ModelCheckerRef checker;
    base::ObjectRef<ProbeJob> current;
};

} // namespace smc_testing
