// One bound or safety query on a model, run as a client's check runs it,
// with the states its search took counted: what the tests of bound queries
// compare across search orders and against the safety check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace korven_test {

struct BoundAnswer
{
    int64_t explored;
    int32_t result;
    std::string bounds; // the text after its heading line
};

inline BoundAnswer answerBoundQuery(const std::string& model, const char* query, int32_t order)
{
    ZEPH::TimedAutomataSystem system;
    const bool clean = buildSystemFromTextBuffer(model.c_str(), &system, true);
    EXPECT_TRUE(clean && !system.hasErrors()) << model;
    Options options;
    options.order = SearchOrder(order);
    options.progressEnabled = true;
    const ModelCheckerRef checker = new ModelChecker(&system, options, base::processPageBlocks());
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(query);
    EXPECT_EQ(builder->getProperties().size(), 1u) << query;
    const base::ObjectRef<bench_support::CountingJob> job =
        new bench_support::CountingJob(builder->getProperties().front());
    checker->check(job.get());
    const std::string text = checker->getText();
    return {job->ticks, job->getResult(), text.substr(text.find('\n') + 1)};
}

} // namespace korven_test
