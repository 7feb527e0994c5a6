/*
 * Exercises the bookkeeping of AbstractJob without running a model checker: the property, the list
 * of source and compiled expressions, the simulation settings, the traces and the statistics. A
 * small concrete subclass makes the abstract class usable, and record() supplies properties that
 * differ only in their kind. Ownership is checked through reference counts: a test keeps its own
 * reference to an object, hands the object to the job, and reads references() once the job has
 * replaced, cleared or dropped it. A count of 1 then says that only the test still holds the
 * object.
 */
#include "verifier/checker/job.h"
#include "verifier/checker/statistical_result.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "verifier/system/exceptions.h"

namespace {

// The server's job reports progress and errors; here they are only counted.
class RecordingJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override { ++ticks; }
    void reportError(const std::string& message) override { errors.push_back(message); }

    int ticks = 0;
    std::vector<std::string> errors;
};

// Line and index get different values, so a job that mixed the two up would fail the first test.
PropertyRecord record(int32_t kind)
{
    PropertyRecord r;
    r.line = 3;
    r.index = 1;
    r.kind = kind;
    r.expression = ZEPH::expr_t::createConstant(7);
    return r;
}

// Writes one word per visited node, so the order of the visits shows.
class RecordingVisitor : public ExpressionVisitor
{
public:
    // Neither visit method goes down into operands. A constant below a negation shows up only
    // because the expression's own accept leads the visitor to it.
    void visitConstant(Constant& c) override { visits.push_back(std::to_string(c.getValue())); }
    void visitNot(NotExpression&) override { visits.push_back("not"); }

    std::vector<std::string> visits;
};

TEST(Job, ANewJobHoldsItsPropertyAndNothingElse)
{
    // Kept in a local because the job's expression is compared with this very one further down;
    // another call of record() would create a new constant.
    const PropertyRecord r = record(PropertyKind::EF);
    base::ObjectRef<RecordingJob> job = new RecordingJob(r);

    EXPECT_EQ(job->getResult(), JobResult::NOT_RUN);
    EXPECT_EQ(job->getProperty().line, 3);
    EXPECT_EQ(job->getProperty().index, 1);
    EXPECT_EQ(job->getKind(), PropertyKind::EF);
    EXPECT_EQ(job->getProperty().expression, r.expression);
    EXPECT_EQ(job->getExpressionCount(), 0);
    // The collector is there from construction on, and an empty one shows as begin() equal to
    // end().
    ASSERT_NE(job->getStatistics(), nullptr);
    EXPECT_EQ(job->getStatistics()->begin(), job->getStatistics()->end());
    EXPECT_EQ(job->getTrace(), nullptr);
    EXPECT_EQ(job->getContinuation(), nullptr);
    // Only the sign is checked: a threshold below 0 is what a fresh job carries, whatever the
    // exact number.
    EXPECT_LT(job->threshold, 0);

    // Nor does the result its check starts from hold any finding.
    const StatisticalResult result;
    EXPECT_LT(result.estimate, 0);
    EXPECT_EQ(result.histogram.label, "values");
    EXPECT_TRUE(result.histogram.counts.empty());
    EXPECT_EQ(result.histogram.width, 0);
    EXPECT_EQ(result.histogram.bucketCount, 0u);
    EXPECT_EQ(result.comparison.label, "values");
    EXPECT_TRUE(result.comparison.values.empty());
    EXPECT_EQ(result.comparison.step, 0);

    const AbstractJob::Simulation& rr = job->simulation;
    EXPECT_EQ(rr.runs, 0);
    EXPECT_EQ(rr.wanted, 0);
    EXPECT_TRUE(rr.series.empty());
    // The predicate and its flag are separate fields, so both have to start out unset.
    EXPECT_EQ(rr.stopPredicate, nullptr);
    EXPECT_FALSE(rr.hasStopPredicate);
    EXPECT_TRUE(result.simulation.series.empty());
    EXPECT_EQ(result.simulation.accepted, 0);
    EXPECT_EQ(result.simulation.tried, 0);
    EXPECT_EQ(job->previousProgressTime, 0u);

    job->setResult(JobResult::MAY_NOT_HOLD);
    EXPECT_EQ(job->getResult(), JobResult::MAY_NOT_HOLD);
    const ZEPH::expr_t other = ZEPH::expr_t::createConstant(8);
    // Replacing the property exchanges the expression alone; the kind that came with the record is
    // still EF afterwards.
    job->setProperty(other);
    EXPECT_EQ(job->getProperty().expression, other);
    EXPECT_EQ(job->getKind(), PropertyKind::EF);
}

TEST(Job, ExpressionsAreKeptInOrderAndAMissingOneIsTrue)
{
    base::ObjectRef<RecordingJob> job = new RecordingJob(record(PropertyKind::LEADS_TO));
    std::vector<ZEPH::expr_t> sources;
    std::vector<ExpressionRef> compiled;
    for (int32_t i = 0; i < 3; ++i) {
        sources.push_back(ZEPH::expr_t::createConstant(i));
        // Source i is the constant i and its compiled partner the constant 10 + i. Sources 0, 1, 2
        // thus go with 10, 11, 12, and none of the compiled ones has the value 1 that a missing
        // expression yields.
        compiled.push_back(new Constant(10 + i));
        job->addExpression(sources.back(), compiled.back());
    }

    ASSERT_EQ(job->getExpressionCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(job->getSource(i), sources[std::size_t(i)]);
        EXPECT_EQ(job->getExpression(i), compiled[std::size_t(i)]);
    }
    EXPECT_EQ(job->getLastSource(), sources[2]);
    EXPECT_EQ(job->getLastExpression(), compiled[2]);

    // Each call past the end makes its own constant true.
    for (int32_t i : {3, 4}) {
        const ExpressionRef missing = job->getExpression(i);
        auto* constant = dynamic_cast<Constant*>(missing.get());
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(constant->getValue(), 1);
        // A count of 1 means the job kept no reference to the constant it handed out.
        EXPECT_EQ(missing->references(), 1);
    }
    // Reading past the end must not lengthen the list, or the next read at index 3 would find an
    // entry.
    EXPECT_EQ(job->getExpressionCount(), 3);
}

TEST(Job, ReadsOutsideTheListAreRefused)
{
    base::ObjectRef<RecordingJob> empty = new RecordingJob(record(PropertyKind::AG));
    base::ObjectRef<RecordingJob> one = new RecordingJob(record(PropertyKind::AG));
    one->addExpression(ZEPH::expr_t::createConstant(0), new Constant(0));

    // Reading a compiled expression at or past the count is not in this table, because that yields
    // the constant true. A source has no such substitute, so index 1 of a list of one is already
    // refused.
    const std::vector<std::pair<const char*, std::function<void()>>> misuses = {
        {"source -1", [&] { one->getSource(-1); }},
        {"source at the count", [&] { one->getSource(1); }},
        {"source of an empty list", [&] { empty->getSource(0); }},
        {"expression -1", [&] { one->getExpression(-1); }},
        {"last source of an empty list", [&] { empty->getLastSource(); }},
        {"last expression of an empty list", [&] { empty->getLastExpression(); }},
    };
    for (const auto& [what, call] : misuses)
        EXPECT_THROW(call(), Bug) << what;
}

TEST(Job, OnlySafetyReachabilityAndTheirRobustFormsAreReachabilityProperties)
{
    const std::vector<std::pair<int32_t, bool>> kinds = {
        {PropertyKind::AG, true},          {PropertyKind::EF, true},
        {PropertyKind::EG, false},         {PropertyKind::AF, false},
        {PropertyKind::LEADS_TO, false},   {PropertyKind::AG_STAR, true},
        {PropertyKind::EF_STAR, true},     {PropertyKind::PROBA_BOX_GE, false},
        {PropertyKind::PROBA_DIAMOND, false}, {PropertyKind::SIMULATE_REACH, false},
        {PropertyKind::SUP, false},        {PropertyKind::INF, false},
        {PropertyKind::SCENARIO, false},   {PropertyKind::MITL, false},
    };
    for (const auto& [kind, reachability] : kinds) {
        // The kind arrives with the record, so each row makes a job of its own.
        base::ObjectRef<RecordingJob> job = new RecordingJob(record(kind));
        EXPECT_EQ(job->isReachabilityProperty(), reachability) << kind;
    }
}

TEST(Job, ClearingTheCompilationEmptiesTheListAndTheSeriesOnly)
{
    base::ObjectRef<RecordingJob> job = new RecordingJob(record(PropertyKind::SIMULATE_REACH));
    // The same expression goes into the list and into a series. Its count returns to 1 only if
    // clearing lets go of it in both places.
    const ExpressionRef compiled = new Constant(5);
    const ExpressionRef predicate = new Constant(1);
    job->addExpression(ZEPH::expr_t::createConstant(5), compiled);
    job->simulation.runs = 4;
    job->simulation.stopPredicate = predicate;
    job->simulation.hasStopPredicate = true;
    job->simulation.series.push_back({"n", false, compiled});
    job->bound = 10;

    job->clearCompiled();

    EXPECT_EQ(job->getExpressionCount(), 0);
    EXPECT_TRUE(job->simulation.series.empty());
    EXPECT_EQ(compiled->references(), 1);
    // What was set up beside the compiled list and the series outlives the clearing: the run
    // count, the stop predicate and the bound.
    EXPECT_EQ(job->simulation.runs, 4);
    EXPECT_EQ(job->simulation.stopPredicate, predicate);
    EXPECT_EQ(job->bound, 10);
    // A compilation after the clearing starts the list anew.
    job->addExpression(ZEPH::expr_t::createConstant(6), new Constant(6));
    EXPECT_EQ(job->getExpressionCount(), 1);
}

TEST(Job, NewTracesReleaseTheOnesTheyReplace)
{
    base::ObjectRef<RecordingJob> job = new RecordingJob(record(PropertyKind::EG));
    const TraceRef first = new NullTrace;
    const TraceRef second = new NullTrace;
    job->setTraces(first, second);
    EXPECT_EQ(job->getTrace(), first);
    EXPECT_EQ(job->getContinuation(), second);
    // One reference is the test's, the other the job's.
    EXPECT_EQ(first->references(), 2);

    // The same trace again keeps it; new ones let the old go.
    job->setTraces(first, nullptr);
    // Still 2: setting the trace the job already holds neither adds a reference nor loses one. The
    // null continuation takes the place of second, whose count falls to 1.
    EXPECT_EQ(first->references(), 2);
    EXPECT_EQ(second->references(), 1);
    EXPECT_EQ(job->getContinuation(), nullptr);

    const TraceRef third = new NullTrace;
    job->setTraces(third, third);
    EXPECT_EQ(first->references(), 1);
    // The trace fills both slots, and each slot counts: one reference of the test plus two of the
    // job make 3.
    EXPECT_EQ(third->references(), 3);
}

TEST(Job, EveryCompiledExpressionAcceptsTheVisitorInListOrder)
{
    base::ObjectRef<RecordingJob> job = new RecordingJob(record(PropertyKind::LEADS_TO));
    job->addExpression(ZEPH::expr_t::createConstant(0), new Constant(3));
    job->addExpression(ZEPH::expr_t::createConstant(1), new NotExpression(new Constant(1)));
    job->addExpression(ZEPH::expr_t::createConstant(2), new Constant(2));

    RecordingVisitor visitor;
    job->acceptAll(visitor);
    // An operand is visited before its negation, so the middle expression gives "1" and then
    // "not", between the "3" and the "2" of its neighbours.
    EXPECT_EQ(visitor.visits, (std::vector<std::string>{"3", "1", "not", "2"}));

    // A fresh visitor, since the first one still holds its four words.
    RecordingVisitor none;
    job->clearCompiled();
    job->acceptAll(none);
    EXPECT_TRUE(none.visits.empty());
}

TEST(Job, DestructionReleasesWhatTheJobHeld)
{
    const ExpressionRef compiled = new Constant(1);
    const ExpressionRef seriesExpression = new Constant(2);
    const ExpressionRef predicate = new Constant(3);
    const TraceRef trace = new NullTrace;
    const TraceRef continuation = new NullTrace;
    // Declared outside the block so that the collector can be inspected after the job is gone.
    base::ObjectRef<DefaultStatisticsCollector> statistics;
    {
        base::ObjectRef<RecordingJob> job = new RecordingJob(record(PropertyKind::SIMULATE));
        job->addExpression(ZEPH::expr_t::createConstant(1), compiled);
        job->simulation.series.push_back({"x", true, seriesExpression});
        job->simulation.stopPredicate = predicate;
        job->setTraces(trace, continuation);
        statistics = job->getStatistics();
        EXPECT_EQ(statistics->references(), 2);
    }
    // The job's only reference ended with the block, so the job is destroyed by now. Each object
    // it held through the list, a series, the stop predicate, the traces or the statistics must be
    // back to the one reference held here.
    EXPECT_EQ(compiled->references(), 1);
    EXPECT_EQ(seriesExpression->references(), 1);
    EXPECT_EQ(predicate->references(), 1);
    EXPECT_EQ(trace->references(), 1);
    EXPECT_EQ(continuation->references(), 1);
    EXPECT_EQ(statistics->references(), 1);
}

}  // namespace
