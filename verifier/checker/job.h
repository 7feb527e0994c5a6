// One query under check: the property it came from, what property
// compilation made of it and the result code; what a statistical check
// finds is in its own result. The command server derives its own job from it,
// which reports progress and turns reported errors into error replies.
#ifndef KORVEN_VERIFIER_CHECKER_JOB_H
#define KORVEN_VERIFIER_CHECKER_JOB_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/host_statistics.h"
#include "base/object.h"
#include "model/core/expression.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/checker/property_record.h"
#include "verifier/system/expression.h"

// The result code of a job; the server prints a letter for 2 to 6.
namespace JobResult {
enum : int32_t {
    NOT_RUN = 0,
    // The check began; it stays when the query ends without a verdict.
    STARTED = 1,
    HOLDS = 2,           // "T"
    DOES_NOT_HOLD = 3,   // "F"
    // The verdict rests on an approximation.
    MAY_HOLD = 4,        // "M"
    MAY_NOT_HOLD = 5,    // "N"
    // Compiling or evaluating an expression failed; the error is in the
    // model's error list.
    ERROR = 6,           // "E"
};
}

// How the runs of a statistical query are bounded: by a number of steps, by
// global time or by a clock of the model.
enum class RunBoundKind : int32_t {
    steps = 0,
    time = 1,
    clock = 2,
};

class AbstractJob : public base::Object
{
public:
    // One expression recorded by a simulation query.
    struct Series
    {
        // The expression as printed.
        std::string text;
        // The expression is a clock.
        bool clock = false;
        ExpressionRef expression;
    };

    // What a simulation query asks for.
    struct Simulation
    {
        // Runs requested.
        int32_t runs = 0;
        // Accepting runs after which simulation may stop; 0 for none.
        int32_t wanted = 0;
        // One per recorded expression, in the order of the query.
        std::vector<Series> series;
        // What makes a run accepting, or null.
        ExpressionRef stopPredicate;
        bool hasStopPredicate = false;
        // Some recorded expression calls a real function: the runs take
        // small steps of time, so that its curve is drawn as it bends.
        bool realFunctions = false;
    };

    // Copies the record; creates the job's statistics collector.
    explicit AbstractJob(const PropertyRecord& property);
    ~AbstractJob() override;
    AbstractJob(const AbstractJob&) = delete;
    AbstractJob& operator=(const AbstractJob&) = delete;

    virtual void setResult(int32_t code) { result_ = code; }
    // Called by the progress stages once per state or step.
    virtual void tick() = 0;
    // A stage's report of a fault of the query.
    virtual void reportError(const std::string& message) = 0;

    int32_t getResult() const { return result_; }
    const PropertyRecord& getProperty() const { return property_; }
    int32_t getKind() const { return property_.kind; }
    // Replaces the property expression.
    void setProperty(const ZEPH::expr_t& expression) { property_.expression = expression; }
    // Kinds 0, 1, 5 and 6: the searches for a reachable state.
    bool isReachabilityProperty() const;
    // E[], A<> and leads-to: the searches for cycles.
    bool isLivenessProperty() const;

    DefaultStatisticsCollector* getStatistics() const { return statistics_.get(); }

    // The compiled expressions, in the order property compilation fixes for
    // the kind.
    int32_t getExpressionCount() const { return int32_t(expressions_.size()); }
    // Raises Bug for an index outside the list.
    ZEPH::expr_t getSource(int32_t i) const;
    // Past the end, a new constant true, so that an optional predicate the
    // query lacks holds everywhere. Raises Bug for a negative index.
    ExpressionRef getExpression(int32_t i) const;
    // The last pair, where the clock of a clock-bounded query is found.
    // Raise Bug on an empty list.
    ZEPH::expr_t getLastSource() const;
    ExpressionRef getLastExpression() const;
    void addExpression(const ZEPH::expr_t& source, const ExpressionRef& compiled);
    // Empties the expression list and the recorded series: each compilation
    // of the property starts from nothing.
    void clearCompiled();
    // Every compiled expression accepts the visitor, in list order.
    void acceptAll(ExpressionVisitor& visitor);

    // The trace to the state the search reported, and its continuation from
    // there (the second part of a liveness counter-example); either may be
    // null.
    const TraceRef& getTrace() const { return trace_; }
    const TraceRef& getContinuation() const { return continuation_; }
    void setTraces(const TraceRef& trace, const TraceRef& continuation);

    // Parameters that property compilation reads out of the query for the
    // statistical checkers; what they find is in their result.

    // What the compiled expressions of the query found about their code.
    CodeTraits traits;
    // The probability bound of a hypothesis test (kinds 7, 8); -1 for the
    // estimation kinds.
    double threshold = -1;
    // Kind 12: the expression whose extreme is estimated is real (over
    // clocks), its value read from the state's double result.
    bool clockExpression = false;
    // How runs are bounded; by a clock, that clock is the last compiled
    // expression.
    RunBoundKind boundKind = RunBoundKind::steps;
    // The same for the second probability of a comparison.
    RunBoundKind secondBoundKind = RunBoundKind::steps;
    int32_t bound = 0;
    // Kind 12: the number of runs, and whether the maximum (non-zero) or
    // the minimum is estimated.
    int32_t runCount = 0;
    int32_t maximum = 0;
    // Kind 11: the run bound of the second probability, and the path
    // operator of each probability (ZEPH::PATH_BOX always, anything else
    // eventually).
    int32_t secondBound = 0;
    int32_t firstPathOperator = 0;
    int32_t secondPathOperator = 0;
    Simulation simulation;

    // Samples kept for the server's progress records.
    base::HostMemoryInfo hostMemory;
    base::ProcessUsage processUsage;
    // When the previous progress record was written; 0 for never.
    uint64_t previousProgressTime = 0;

private:
    struct Compiled
    {
        ZEPH::expr_t source;
        ExpressionRef expression;
    };

    void checkNotEmpty() const;

    TraceRef trace_;
    TraceRef continuation_;
    PropertyRecord property_;
    int32_t result_ = JobResult::NOT_RUN;
    base::ObjectRef<DefaultStatisticsCollector> statistics_;
    std::vector<Compiled> expressions_;
};

using AbstractJobRef = base::ObjectRef<AbstractJob>;

#endif
