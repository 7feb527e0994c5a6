#ifndef KORVEN_VERIFIER_CHECKER_MODEL_CHECKER_H
#define KORVEN_VERIFIER_CHECKER_MODEL_CHECKER_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/object.h"
#include "model/core/system.h"
#include "verifier/checker/common/options.h"
#include "base/pipeline.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/checker/property_builder.h"
#include "verifier/checker/result_text.h"
#include "verifier/checker/statistical_result.h"
#include "verifier/checker/verdict.h"
#include "verifier/checker/trace_replay.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/search_context.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/successor.h"
#include "verifier/system/system.h"

class AbstractJob;
class BoundConstants;
class BoundQueries;
class ReachabilityFilter;

// The engine's object for one received model: it owns the compiled form of
// the model and a copy of the options it was built with, and recompiles the
// model when a query needs a different compilation.
class ModelChecker : public base::Object
{
public:
    // Compiles the model at once. A model the compiler refuses (CompileError,
    // or a value that cannot be computed at compile time) is not an exception
    // here: the message lands in the model's error list at its position, and
    // the caller finds it there. Anything else passes through. Its lists
    // take their page blocks from the store, which outlives the checker.
    // Its random generators take their seeds from the given sequence, which
    // outlives the checker, or without one from a sequence of its own. Its
    // searches and the runs of the model's code, from the compilation on,
    // end on the given stop token, which outlives the checker, or without
    // one on a token of its own.
    ModelChecker(ZEPH::TimedAutomataSystem* model, const Options& options, base::PageBlockStore& pageBlocks,
                 base::SeedSequence* seeds = nullptr, StopToken* stop = nullptr);
    ~ModelChecker() override;
    ModelChecker(const ModelChecker&) = delete;
    ModelChecker& operator=(const ModelChecker&) = delete;

    // Lets go of the compilation, and with its system of the tables filled
    // for it; the options stay.
    virtual void clear();
    // Starts the registry again from its defaults and chooses the stages
    // that suit the compiled model, the options and the query; the
    // extrapolation kind (none, difference, local, lower/upper) decides
    // "extrapolation-filter". Kind automatic (undecided) is a Bug.
    virtual void configurePipeline(Extrapolation extrapolationKind);
    // Compiles the model for the clock bounds of the current query and the
    // lower/upper extrapolation flag, unless the last compilation serves it
    // as well (reachability after reachability with reuse on, nothing that
    // changes the stored states). A model compiled for the current query
    // ahead of its property only gets its search set up. On failure the
    // model checker is left cleared and the exception passes through.
    virtual void compileSystem(ExtrapolationInfo bounds, bool lowerUpper);

    // What a search found: whether the sink kept a state (for sup and inf
    // queries always true), and the trace-store indices of the path to it
    // and of its continuation, -1 when there are none.
    struct SearchResult
    {
        bool outcome;
        int32_t first;
        int32_t second;
    };

    // Turns the job's property into the compiled expressions and parameters
    // its kind needs, against the compilation at hand. The refused kinds and
    // parameters raise SystemException; compile errors pass through.
    virtual void compileProperty(AbstractJob* job);
    // Runs the search the current job's kind asks for, to its end.
    virtual SearchResult createSearch();

    // The searches of the statistical kinds run random concrete runs; the
    // library that builds them sits above this one and hands its builders
    // in once, before the first query. Until then those kinds are refused.
    using SearchBuilder = SearchResult (*)(ModelChecker&);
    struct StatisticalSearches
    {
        SearchBuilder probability = nullptr;
        SearchBuilder comparison = nullptr;
        SearchBuilder expectation = nullptr;
        SearchBuilder mitl = nullptr;
        SearchBuilder simulation = nullptr;
    };
    void setStatisticalSearches(const StatisticalSearches& searches) { statisticalSearches_ = searches; }

    // Runs one query; the job holds the result code and traces afterwards,
    // the model checker the result text. A compile or evaluation error of
    // the query is the result E with the message in the model's error list.
    void check(AbstractJob* job);
    // The same for several queries; with reuse on, one compilation serves
    // the clock bounds of all of them.
    void checkAll(const std::vector<AbstractJob*>& jobs);
    // A check after its first property compilation.
    void runSearch(const ExtrapolationInfo& bounds, AbstractJob* job) { runSearch(bounds, job, -1); }

    // The bounds a sup or inf query has found so far, one record per bounded
    // expression; null for other queries.
    const BoundRecord* getBoundFeedback() const { return boundFeedback_.get(); }
    // The reachability search of this compilation; null when cleared.
    ReachabilityFilter* getReachabilitySearch() const
    {
        return reachability_.get();
    }

    // The result text of the last query.
    virtual std::string getText() const { return text_ + statistical_.text(); }
    // What the last statistical query found.
    StatisticalResult& getStatisticalResult() { return statistical_; }
    // A new builder for the properties of a query over the model; their
    // errors go into the model's error list.
    virtual PropertyBuilderRef createPropertyBuilder();

    // A new handle to the compiled System; null when cleared.
    SystemRef getCompiledSystem() const { return system_; }
    // Makes the compilation at hand the one the options in force make: a
    // query may have compiled the model under options of its own search
    // (a bound's records no trace), and what the next query or the
    // simulator commands see must not depend on it. A compilation made
    // here draws no seed that a later query would not have drawn.
    void compileForOptions();
    const CompilerRef& getCompiler() const { return compiler_; }
    ZEPH::TimedAutomataSystem* getModel() const { return model_; }
    FilterConfiguration& getFilterConfiguration() { return registry_; }
    // The query being run, which the compilation and the stage choice
    // follow; null between queries. Not owned.
    AbstractJob* getCurrentJob() const { return context_.job; }
    // Also the job's statistics, which the stages of its search feed.
    void setCurrentJob(AbstractJob* job);
    const Options& getOptions() const { return options_; }
    // What a large search or model freed goes back to the system, as a
    // fresh engine would not hold it: the zone blocks kept for reuse and the
    // heap pages. Unless the process grew by a few tens of MiB since memory
    // was last given back, there is too little to pay for the walk over the
    // heap, and nothing is done.
    static void giveBackFreedMemory() noexcept;
    // The same once the queries since the last call dropped stored states
    // or a compilation; for the caller of a query, once it let go of
    // everything the query made. The states and the trace store of the
    // last search go first unless a later query may go on from them.
    void giveBackDropped() noexcept;
    // How often the model was compiled since the checker was made.
    int64_t getCompilationCount() const { return compilations_; }

    bool hasNonZeroClockReset() const { return nonZeroClockReset_; }
    bool hasDifferenceConstraints() const { return differenceConstraints_; }
    bool getLowerUpper() const { return lowerUpper_; }
    // The liveness search of the current compilation runs over lower/upper
    // abstracted zones, which decide its question exactly up to deadlocks.
    bool getLowerUpperLiveness() const { return lowerUpperLiveness_; }
    // 0: the stop sinks' cost, 1: the supremum cost, 2: the pruning bound,
    // 3: consulted when deciding whether a compilation can be kept.
    CostFunction getCostFunction(int index) const { return costs_[std::size_t(index)]; }
    const ExtrapolationInfo& getExtrapolationBounds() const { return bounds_; }

    // Asks the search being run to end early. A query resets the request
    // before it starts.
    void stop() { context_.stop.request(); }
    bool isStopRequested() const { return context_.stop.requested(); }
    void clearStopRequest() { context_.stop.reset(); }
    // What the stages of this checker's searches share.
    SearchContext& getSearchContext() { return context_; }
    // The stage of the search being run, for as long as its frame runs it;
    // not owned, null between searches.
    pipeline::Connectable* getRunningStage() const { return runningStage_; }
    // Where the search records its steps; null when no trace is asked for.
    const base::ObjectRef<MemoryTraceStore>& getTraceStore() const { return traceStore_; }

    // Rebuilds the states of a stored trace from the start state with this
    // checker's stages; the last step of the chain, or none when the trace
    // cannot be replayed or no final step meets the target.
    PathRef generateTrace(const SymbolicState* start, TraceRef trace, const ExpressionRef& target);

private:
    friend class SearchFrame;

    // compiledAt: the compilation the job's property was compiled against,
    // -1 when unknown; a search on another one compiles it again.
    void runSearch(const ExtrapolationInfo& bounds, AbstractJob* job, int64_t compiledAt);
    void runQuery(const ExtrapolationInfo& bounds, AbstractJob* job, int64_t compiledAt);
    // Whether the search of a bound query may use lower and upper bounds.
    bool boundSearchLowerUpper() const;
    // Tells the constants of a sup's search made for the bounded expression
    // focus whether a state soon shows its clock past their constant;
    // answers the states that look took.
    int64_t glancePastConstant(BoundConstants& constants, AbstractJob& job, int32_t focus);
    // Settles the bounds of a sup or inf query: every bounded expression that
    // asks for a clock on searches of its own, as it would be asked alone,
    // the others on the first search; first: the constants the system was
    // compiled with for the first of them, glanced: the states the glance
    // made for them took. True when every bound is exact.
    bool settleBounds(const ExtrapolationInfo& bounds, AbstractJob& job, BoundConstants& first,
                      const Options& asked, bool inexact, int64_t glanced);
    // The same for the records one search answers, the system compiled for
    // it; every record starts from its range. before: the states its
    // looks before the search took, charged to its budget.
    bool settleBoundGroup(BoundConstants& constants, AbstractJob& job, const Options& asked, bool inexact,
                          const std::vector<BoundRecord>& ranges, const std::vector<std::size_t>& answered,
                          int64_t before);
    // Settles the records a group answers on searches that abstract away the
    // clocks its bounds do not depend on, each bound they find shown reached
    // by a query on the model itself; false, the records left as they came,
    // where that does not settle every one of them.
    // explored: the states its searches and queries took. sound: per
    // record, a bound its searches found that no witness showed reached
    // within their budget, which still holds on the model (a sup at least,
    // an inf at most the real one); unseen where none was found.
    bool settleOverApproximated(BoundConstants& constants, AbstractJob& job,
                                const std::vector<std::size_t>& answered, int64_t& explored,
                                std::vector<BoundRecord>& sound);
    void prepareStatisticalRun(const ExtrapolationInfo& bounds);
    // What the search of the job found and how far its states can be
    // trusted; inexact: the extrapolation may add states.
    SearchOutcome outcomeOf(bool found, bool inexact, const AbstractJob& job) const;
    // Drops the reachability search with its list, so that the next query
    // compiles afresh instead of going on from states a query that ended
    // early left.
    void forgetSearch();
    // Drops the reachability search with the states its list stored.
    void dropSearch() noexcept;
    // A new compiler and system for the model, with what the options add
    // to it; the search over it is set up by the next compileSystem.
    void compileModel();
    // The compilation at hand for a query that would compile the model
    // anew: the one that no query has used yet serves as it is.
    void compileModelFor(const AbstractJob& job);
    // Makes the compilation at hand what a new one would be, when the
    // options it was made for are those in force; false when only a new
    // one will do.
    bool renewCompilation();
    void compile();
    // The clock bounds and the pipeline of a search over the compiled model.
    void configure(const ExtrapolationInfo& bounds, bool lowerUpper);
    // Whether a query of the kind may go on with the compilation at hand,
    // whatever its property's clock bounds; and whether those bounds let it.
    bool mayKeepCompilation(int32_t kind, bool lowerUpper) const;
    // Whether some later query may go on from the last search's states.
    bool searchMayServeLater() const;
    bool keepsCompilation(const ExtrapolationInfo& bounds);
    // The query compiles the model anew before its property, so that the
    // property is compiled once, against the system the search runs on.
    bool compilesModelFirst(const AbstractJob& job) const;
    Extrapolation chooseExtrapolation() const;
    // Lower/upper bounds miss what this model decides by: priorities and
    // receivers with clock guards block transitions where other guards
    // fail, bounds the sets do not hold, and a copied clock takes bounds of
    // another. The extrapolation it chooses itself is then the local one.
    bool modelRefusesLowerUpper() const;
    bool livenessMayUseLowerUpper(const AbstractJob& job, bool deadlock) const;
    SearchResult buildReachabilitySearch(bool bounds);
    SearchResult buildLivenessSearch();
    SearchResult buildLeadsToSearch();
    SearchResult buildRobustSearch();
    void writeBoundsText(AbstractJob* job);
    void failQuery(AbstractJob* job, const char* message, TextRange at);

    ZEPH::TimedAutomataSystem* model_;
    CompilerRef compiler_;
    SystemRef system_;
    bool nonZeroClockReset_ = false;
    bool differenceConstraints_ = false;
    bool lowerUpper_ = true;
    bool lowerUpperLiveness_ = false;
    // The last liveness search over lower/upper abstracted zones noted a
    // deadlock, which only a search under the local abstraction can confirm.
    bool deadlockNoted_ = false;
    std::array<CostFunction, 4> costs_{};
    StopToken ownStop_;
    SearchContext context_;
    FilterConfiguration registry_{context_};
    // A symbolic query's text; a statistical one's is in its result.
    std::string text_;
    StatisticalResult statistical_;
    int32_t lastCompiledKind_ = -1;
    // Counts the compilations of the system, so that a query knows whether
    // its property was compiled against the one it runs on.
    int64_t compilations_ = 0;
    // The model was compiled for the current query and its search is not
    // set up yet.
    bool modelPending_ = false;
    // No property was compiled against the compilation and no search ran
    // on it: it is what a compilation for the next query would be.
    bool unused_ = false;
    // The query being run dropped stored states or a compilation.
    bool dropped_ = false;
    ExtrapolationInfo bounds_;
    Options options_;
    // What the last compilation was made from: the options compile reads,
    // as they were when it began.
    struct CompiledOptions
    {
        CompiledOptions() = default;
        explicit CompiledOptions(const Options& o)
            : order(o.order), traceKind(o.traceKind), traceCriterion(o.traceCriterion),
              modest(o.modest)
        {
        }
        bool sameAs(const Options& o) const
        {
            return order == o.order && traceKind == o.traceKind &&
                   traceCriterion == o.traceCriterion && modest == o.modest;
        }
        SearchOrder order = SearchOrder::breadthFirst;
        TraceKind traceKind = TraceKind::none;
        TraceCriterion traceCriterion = TraceCriterion::none;
        bool modest = false;
    };
    CompiledOptions compiledFor_;
    // The mark the program was given at the end of the model's code: what
    // follows it is the queries'.
    int32_t modelCode_ = 0;
    base::SeedSequence ownSeeds_;
    // The builders of the statistical searches, which the library above
    // this one hands in; none until then.
    StatisticalSearches statisticalSearches_;
    pipeline::Connectable* runningStage_ = nullptr;
    base::ObjectRef<MemoryTraceStore> traceStore_;
    std::unique_ptr<BoundRecord[]> boundFeedback_;
    // Kept across queries while the compilation is, with the states its
    // list stored.
    std::unique_ptr<ReachabilityFilter> reachability_;
    // The checkers of the running bound query's reachability queries.
    std::unique_ptr<BoundQueries> boundQueries_;
};

using ModelCheckerRef = base::ObjectRef<ModelChecker>;

#endif
