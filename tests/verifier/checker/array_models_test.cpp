// Searches over models whose arrays are large or empty, of every kind of
// cell.
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/channel.h"

#include "tests/verifier/checker/quiet_job.h"

namespace {

struct Checker
{
    explicit Checker(const std::string& text)
    {
        const bool clean = buildSystemFromTextBuffer(text.c_str(), &model, true);
        EXPECT_TRUE(clean && !model.hasErrors()) << text;
        checker = new ModelChecker(&model, Options{}, base::processPageBlocks());
        for (const auto& e : model.getErrors())
            ADD_FAILURE() << e.message;
    }
    ~Checker()
    {
        checker = nullptr;
    }
    int32_t run(const char* query)
    {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (builder->getProperties().size() != 1)
            throw std::runtime_error(std::string("no property: ") + query);
        job = new QuietJob(builder->getProperties().front());
        checker->check(job.get());
        for (const auto& e : model.getErrors())
            std::cerr << query << ": " << e.message << "\n";
        return job->getResult();
    }
    ZEPH::TimedAutomataSystem model;
    ModelCheckerRef checker;
    base::ObjectRef<QuietJob> job;
};

// Three processes take turns over the arrays' cells at computed indices.
std::string turns(const std::string& declarations, const std::string& update)
{
    return declarations +
           "\nint[0,3] turn;\n"
           "process P(const int[0,2] id) { state A, B; init A;\n"
           "  trans A -> B { guard turn == id; assign " + update + ", turn = turn + 1; }; }\n"
           "system P;\n";
}

// Two million integers fit in any machine this runs on: the limit on what
// a model may declare once came out at some 1.5 million cells on 23 GiB.
TEST(LargeArrays, TwoMillionIntegersLoadAndAreSearched)
{
    Checker c(turns("const int N = 2000000; int[0,9] a[N];",
                    "a[N - 1 - id * 1000] = a[N - 1 - id * 1000] + id + 1"));
    ASSERT_NE(c.checker->getCompiledSystem(), nullptr);
    EXPECT_EQ(c.run("E<> true"), JobResult::HOLDS);
    EXPECT_EQ(c.run("E<> P(0).B && P(1).B && P(2).B && a[1999999] == 1 && a[1997999] == 3"),
              JobResult::HOLDS);
    EXPECT_EQ(c.run("A[] a[0] == 0"), JobResult::HOLDS);
}

// Arrays of no cells, of every kind, beside ordinary state: they take no
// cell, the searches go on over the rest, and an index into one is out of
// range, an error of the query or of the model.
TEST(EmptyArrays, TakeNoCellAndEveryIndexIsOutOfRange)
{
    const std::string declarations =
        "const int N = 0; int a[N]; bool b[0]; meta int m[0]; clock c[0]; chan h[0];\n"
        "broadcast chan g[2][0]; typedef scalar[2] S; S s[0]; int[0,6] n;";
    Checker c(turns(declarations, "n = n + id + 1"));
    ASSERT_NE(c.checker->getCompiledSystem(), nullptr);
    EXPECT_EQ(c.run("E<> P(0).B && P(1).B && P(2).B && n == 6"), JobResult::HOLDS);
    EXPECT_EQ(c.run("A[] forall (i : int[0, N - 1]) a[i] == 1"), JobResult::HOLDS);
    EXPECT_EQ(c.run("E<> a[0] == 0"), JobResult::ERROR);
    ASSERT_FALSE(c.model.getErrors().empty());
    EXPECT_EQ(c.model.getErrors().back().message, "Index out of range");

    Checker update(turns(declarations, "a[id] = 1"));
    EXPECT_EQ(update.run("E<> P(2).B"), JobResult::ERROR);
    ASSERT_FALSE(update.model.getErrors().empty());
    EXPECT_EQ(update.model.getErrors().back().message, "Index out of range");
}

} // namespace
