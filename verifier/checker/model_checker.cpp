#include "verifier/checker/model_checker.h"

#include <algorithm>

#include "base/exceptions.h"
#include "base/host_statistics.h"
#include "dbm/zone.h"
#include "verifier/checker/bound_confirmation.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/checker/default_stages.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/property_builder.h"
#include "verifier/checker/reachability_filter.h"
#include "verifier/filters/csp_transition_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/filters/liveness_transition_filter.h"
#include "verifier/filters/sorting_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/symmetry_filter.h"
#include "verifier/system/channel.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"
#include "verifier/system/variable.h"

namespace {

// A[] and E<>: searches whose stored states a later one can use again.
bool isPlainReachability(int32_t kind) { return kind == PropertyKind::AG || kind == PropertyKind::EF; }

int32_t depthValue(SymbolicState* state) { return depthCost(state); }

// Freed memory that the heap keeps: only a search that left this much
// gives back enough for the walk over the heap to pay.
constexpr uint64_t heldAfterLargeSearch = uint64_t(8) << 20;

// Bit-state hashing links no steps of a reachability trace and compares
// states for equality. The fastest trace's clock, larger after every lap of
// a loop, would make each lap's state a new one and a search that exhausts
// the state space endless, for a trace it cannot answer: it searches as for
// some trace.
Options searchable(Options options)
{
    if (options.representation == Representation::underApproximation &&
        options.traceCriterion == TraceCriterion::fastest) {
        options.traceKind = TraceKind::some;
        options.traceCriterion = TraceCriterion::none;
    }
    return options;
}

} // namespace

ModelChecker::ModelChecker(ZEPH::TimedAutomataSystem* model, const Options& options,
                           base::PageBlockStore& pageBlocks, base::SeedSequence* seeds, StopToken* stop)
    : model_(model), context_(pageBlocks, stop ? *stop : ownStop_), options_(searchable(options))
{
    context_.options = &options_;
    context_.seeds = seeds ? seeds : &ownSeeds_;
    context_.bounds = &bounds_;
    registerDefaultStages(registry_);
    try {
        compileSystem(ExtrapolationInfo(), true);
    } catch (const CompileError& e) {
        const TextRange at = e.getPosition();
        model_->addError(uint32_t(at.first), uint32_t(at.second), e.what());
    } catch (const CannotEvaluateExpression& e) {
        const TextRange at = e.getPosition();
        model_->addError(uint32_t(at.first), uint32_t(at.second), e.what());
    }
}

ModelChecker::~ModelChecker()
{
    clear();
    giveBackFreedMemory();
}

void ModelChecker::clear()
{
    boundFeedback_.reset();
    dropped_ = dropped_ || reachability_ || system_;
    reachability_.reset();
    compiler_ = nullptr;
    system_ = nullptr;
    modelPending_ = false;
    context_.system = nullptr;
    context_.pruning = nullptr;
    context_.priority = nullptr;
    context_.scalarsets = nullptr;
}

void ModelChecker::dropSearch() noexcept
{
    if (!reachability_)
        return;
    reachability_.reset();
    dropped_ = true;
}

void ModelChecker::giveBackDropped() noexcept
{
    if (!searchMayServeLater()) {
        dropSearch();
        if (traceStore_) {
            traceStore_ = nullptr;
            context_.traceStore = nullptr;
            dropped_ = true;
        }
    }
    if (!dropped_)
        return;
    dropped_ = false;
    giveBackFreedMemory();
}

void ModelChecker::giveBackFreedMemory() noexcept
{
    if (base::freedSinceGivenBack() < heldAfterLargeSearch)
        return;
    dbm::releaseZonePools();
    base::giveBackFreedMemory();
}

bool ModelChecker::mayKeepCompilation(int32_t kind, bool lowerUpper) const
{
    return isPlainReachability(kind) && searchMayServeLater() && lowerUpper == lowerUpper_;
}

bool ModelChecker::searchMayServeLater() const
{
    const bool noCosts = std::all_of(costs_.begin(), costs_.end(),
                                     [](CostFunction f) { return f == nullptr; });
    // The extreme reduction keeps only loop entries as passed, not even the
    // initial state, so a kept list would answer the next query from too
    // little.
    return system_ && isPlainReachability(lastCompiledKind_) && !differenceConstraints_ &&
           noCosts && options_.representation != Representation::underApproximation &&
           options_.reuse && options_.reduction != Reduction::extreme;
}

bool ModelChecker::keepsCompilation(const ExtrapolationInfo& bounds)
{
    ExtrapolationInfo model;
    system_->accept(model);
    differenceConstraints_ = differenceConstraints_ ||
                             !model.getDifferenceConstraints().empty() ||
                             !bounds.getDifferenceConstraints().empty();
    return !differenceConstraints_ && bounds.equals(bounds_);
}

void ModelChecker::compileSystem(ExtrapolationInfo bounds, bool lowerUpper)
{
    if (!modelPending_) {
        const int32_t kind = context_.job ? context_.job->getKind() : -1;
        if (context_.job && mayKeepCompilation(kind, lowerUpper) && keepsCompilation(bounds) &&
            system_->comparedMetaCellsFor(context_.job->traits.metaCells) ==
                system_->getComparedMetaCells())
            return;
        compileModel();
    }
    modelPending_ = false;
    try {
        configure(bounds, lowerUpper);
    } catch (...) {
        clear();
        throw;
    }
}

void ModelChecker::compileModel()
{
    lastCompiledKind_ = context_.job ? context_.job->getKind() : -1;
    if (renewCompilation()) {
        modelPending_ = true;
        unused_ = true;
        return;
    }
    clear();
    try {
        compile();
    } catch (...) {
        clear();
        throw;
    }
    modelPending_ = true;
    unused_ = true;
}

void ModelChecker::compileModelFor(const AbstractJob& job)
{
    if (!unused_ || !system_) {
        compileModel();
        return;
    }
    // A new compilation would draw the next seed for the model's random
    // functions; the kept one draws it instead, so that later queries draw
    // as they would after a compilation of their own.
    compiler_->restartRandom();
    lastCompiledKind_ = job.getKind();
    dropSearch();
    modelPending_ = true;
}

// A compilation depends on the model and the options alone. Queries add
// their properties' code after the model's and searches the states they
// store; with those gone, and the random draws started again from the seed
// a compilation of its own would draw, it is one made anew, at a fraction
// of the cost. The dumps asked of the compiler are written by every
// compilation, so they are left to a real one.
bool ModelChecker::renewCompilation()
{
    const EnvironmentSwitches& asked = options_.environment;
    if (!system_ || asked.compileDebugPrint || asked.compileListing ||
        !compiledFor_.sameAs(options_))
        return false;
    boundFeedback_.reset();
    dropSearch();
    compiler_->restartRandom();
    Program& program = *compiler_->getProgram();
    program.rewind(modelCode_);
    modelCode_ = program.mark();
    ++compilations_;
    return true;
}

void ModelChecker::compileForOptions()
{
    if (system_ && compiledFor_.sameAs(options_))
        return;
    // The compilation stays unused: the next query that takes it draws
    // the seed a compilation of its own would, the one given back here.
    const base::SeedSequence seeds = *context_.seeds;
    try {
        compileSystem(ExtrapolationInfo(), true);
    } catch (...) {
        *context_.seeds = seeds;
        throw;
    }
    *context_.seeds = seeds;
}

void ModelChecker::compile()
{
    compiledFor_ = CompiledOptions(options_);
    const EnvironmentSwitches& asked = options_.environment;
    CompilerSwitches switches;
    switches.optimiserDisabled = asked.optimiserDisabled;
    switches.fullPriorityOrder = asked.fullPriorityOrder;
    switches.debugPrint = asked.compileDebugPrint;
    switches.listing = asked.compileListing;
    switches.seeds = context_.seeds;
    switches.memoryBudget = asked.memoryBudget;
    switches.stop = &context_.stop;
    compiler_ = new Compiler(model_, switches);
    system_ = compiler_->compile();
    ++compilations_;

    switch (options_.order) {
    case SearchOrder::breadthFirst:
    case SearchOrder::depthFirst:
    case SearchOrder::randomDepthFirst:
        if (options_.traceKind != TraceKind::optimal)
            options_.traceCriterion = TraceCriterion::none;
        break;
    case SearchOrder::lowestCost:
    case SearchOrder::costDepthFirst:
        if (options_.traceCriterion == TraceCriterion::none)
            throw SystemException(
                "$Cannot_use_search_order_based_on_an_optimality_criterion_without_an_optimality_criterion");
        break;
    case SearchOrder::targetDirected:
        system_->getDistVariable();
        break;
    default:
        break;
    }

    if (options_.traceCriterion == TraceCriterion::fastest) {
        system_->addTauClock();
    } else if (options_.traceCriterion == TraceCriterion::shortest) {
        system_->getDepthVariable();
    }

    system_->analyseProcesses();
    system_->setModest(options_.modest);
    nonZeroClockReset_ = compiler_->hasNonZeroClockReset();

    if (options_.traceCriterion == TraceCriterion::fastest) {
        costs_ = {earliestTimeCost, nullptr, earliestTimeCost, nullptr};
    } else if (options_.traceCriterion == TraceCriterion::shortest) {
        costs_ = {depthCost, depthCost, depthCost, depthCost};
        system_->setValueFunction(depthValue);
    } else {
        costs_ = {};
    }
    context_.pruning = costs_[2];
    if (options_.order == SearchOrder::lowestCost)
        context_.priority = costs_[2];
    else if (options_.order == SearchOrder::targetDirected)
        context_.priority = distancePriority;
    else
        context_.priority = nullptr;
    context_.system = system_.get();
    context_.scalarsets = &compiler_->getScalarsetInfo();
    modelCode_ = compiler_->getProgram()->mark();
}

void ModelChecker::configure(const ExtrapolationInfo& bounds, bool lowerUpper)
{
    lowerUpper_ = lowerUpper;
    // The lists made below compare what the query's property reads too.
    system_->compareMetaCells(context_.job ? context_.job->traits.metaCells : 0);
    bounds_ = ExtrapolationInfo();
    bounds_.merge(bounds);
    if (options_.traceCriterion == TraceCriterion::fastest)
        bounds_.raiseUpperBound(system_->getTauClock(), noCost);

    ExtrapolationInfo withModel = bounds_;
    system_->accept(withModel);
    differenceConstraints_ = !withModel.getDifferenceConstraints().empty();
    context_.differenceConstraints = differenceConstraints_;
    // The criterion is one of the traces of queries: the simulators, which
    // compile without a job, step through such a model all the same.
    if (context_.job && differenceConstraints_ &&
        (options_.traceCriterion == TraceCriterion::fastest ||
         options_.traceCriterion == TraceCriterion::slowest))
        throw SystemException(
            "$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints");

    const Extrapolation extrapolation = chooseExtrapolation();
    // A liveness query asks for lower/upper bounds only where they keep its
    // answer; the choice of the extrapolation by the model has the last word.
    const bool liveness = context_.job && context_.job->isLivenessProperty();
    lowerUpperLiveness_ = liveness && lowerUpper_ && extrapolation == Extrapolation::lowerUpper &&
                          !system_->hasStopWatches();
    if (liveness && !lowerUpperLiveness_)
        lowerUpper_ = false;
    configurePipeline(extrapolation);

    if (options_.traceKind != TraceKind::none)
        traceStore_ = new MemoryTraceStore;
    else
        traceStore_ = nullptr;
    context_.traceStore = traceStore_.get();
    context_.lowerUpper = options_.extrapolation == Extrapolation::automatic
                              ? lowerUpper_
                              : options_.extrapolation == Extrapolation::lowerUpper;

    {
        const SearchColourStates colours(context_);
        reachability_ = std::make_unique<ReachabilityFilter>(&registry_);
    }
}

void ModelChecker::setCurrentJob(AbstractJob* job)
{
    context_.job = job;
    context_.statistics = job ? job->getStatistics() : nullptr;
}

PropertyBuilderRef ModelChecker::createPropertyBuilder()
{
    return new PropertyBuilder(model_, system_);
}

namespace {

// In every discrete state, the expression holds on a convex set of
// valuations bounded without constraints between clocks, or on none: no
// clock constraint, a conjunction of bounds of single clocks, and
// conjunctions and disjunctions in which one side has no clock constraint.
bool holdsOnConvexParts(const Expression& e)
{
    if (e.isTrivial())
        return true;
    if (const auto* clocks = dynamic_cast<const ClockExpr*>(&e)) {
        for (const ClockConstraint& c : clocks->getConstraints())
            if (!c.leftClocks.empty() && !c.rightClocks.empty())
                return false;
        return true;
    }
    if (const auto* both = dynamic_cast<const AndExpr*>(&e))
        return holdsOnConvexParts(*both->getLeft()) && holdsOnConvexParts(*both->getRight());
    if (const auto* either = dynamic_cast<const OrExpr*>(&e))
        return (either->getLeft()->isTrivial() && holdsOnConvexParts(*either->getRight())) ||
               (either->getRight()->isTrivial() && holdsOnConvexParts(*either->getLeft()));
    return false;
}

} // namespace

// Lower/upper bounds for the liveness searches. Abstractions of zones that
// lie within the closure under a time-abstract simulation keep Büchi
// emptiness: a cycle of the abstract zone graph is a cycle of the automaton
// and every run of the automaton leaves a cycle there (S. Tripakis,
// "Checking timed Büchi automata emptiness on simulation graphs", ACM TOCL
// 10(3), 2009; F. Herbreteau, B. Srivathsan, I. Walukiewicz, "Efficient
// emptiness check for timed Büchi automata", CAV 2010). The lower/upper
// extrapolation is such an abstraction for diagonal-free automata with
// lower/upper bounds taken per location (G. Behrmann, P. Bouyer, K. G.
// Larsen, R. Pelánek, "Lower and upper bounds in zone-based abstractions of
// timed automata", STTT 8(3), 2006; Herbreteau, Srivathsan, Walukiewicz,
// "Better abstractions for timed automata", LICS 2012). The search keeps to
// states where its expression holds; an expression without clock
// constraints is a set of discrete states, the acceptance condition those
// results assume. An expression that holds on a convex set of each discrete
// state, bounded clock by clock, keeps to it like an invariant (a path that
// leaves a convex set along a delay never comes back), and the simulation
// keeps such bounds when their constants are among the lower and upper ones,
// as the query's are; the search cuts each abstracted zone by the expression
// again, which keeps the abstraction within the simulation's closure. The
// results say nothing of expressions that hold on several pieces, of
// stopwatches, of models whose extrapolation the model itself decides
// otherwise (constraints between clocks, priorities, guarded broadcast
// receivers, copied clocks), nor of the search's other witnesses: a state
// that lets time diverge is told exactly once the invariants cut the zone
// again, but a deadlock may lie only in what the abstraction added, so the
// search notes it and the query is run again under the local abstraction.
bool ModelChecker::livenessMayUseLowerUpper(const AbstractJob& job, bool deadlock) const
{
    if (options_.extrapolation != Extrapolation::automatic || deadlock)
        return false;
    switch (job.getKind()) {
    case PropertyKind::EG:
    case PropertyKind::AF:
        return holdsOnConvexParts(*job.getExpression(0));
    case PropertyKind::LEADS_TO:
        // The reachability search of leads-to is one of those that lower
        // and upper bounds answer exactly; only its inner searches' expression
        // matters.
        return holdsOnConvexParts(*job.getExpression(1));
    default:
        return false;
    }
}

Extrapolation ModelChecker::chooseExtrapolation() const
{
    if (options_.extrapolation != Extrapolation::automatic)
        return options_.extrapolation;
    if (differenceConstraints_)
        return Extrapolation::difference;
    const int32_t kind = context_.job ? context_.job->getKind() : -1;
    const bool bound = kind == PropertyKind::SUP || kind == PropertyKind::INF;
    if (kind > PropertyKind::LEADS_TO && !(bound && lowerUpper_))
        return Extrapolation::local;
    if (context_.job && containsDeadlock(context_.job->getProperty().expression))
        return Extrapolation::local;
    if (modelRefusesLowerUpper())
        return Extrapolation::local;
    return Extrapolation::lowerUpper;
}

bool ModelChecker::modelRefusesLowerUpper() const
{
    return system_->hasPriorities() || system_->hasGuardedBroadcastReceivers() ||
           system_->hasClockCopies();
}

void ModelChecker::configurePipeline(Extrapolation extrapolationKind)
{
    using namespace stages;
    registry_.clear();
    registerDefaultStages(registry_);
    registry_.set(PROGRESS_FILTER, createJobProgressFilter);

    if (options_.order == SearchOrder::randomDepthFirst)
        registry_.set(SORTING_FILTER, createRandomSortingFilter);
    else if (options_.order == SearchOrder::costDepthFirst)
        registry_.set(SORTING_FILTER, createCostSortingFilter);

    // A trace must be one the model can take, not its mirror image.
    if (compiler_->hasScalarsets() && !options_.environment.symmetryDisabled && options_.traceKind == TraceKind::none)
        registry_.set(SYMMETRY_FILTER, createSymmetryFilter);

    if (system_->hasPriorities())
        registry_.alias(COPY_FILTER, PRIORITY_FILTER);
    if (system_->hasGuardedBroadcastReceivers())
        registry_.set(SUCCESSOR_FILTER, createSuccessorFilterBroadcast);
    if (system_->getSyncKind() == ZEPH::SyncKind::csp) {
        registry_.set(TRANSITION_FILTER, createCSPTransitionFilter);
        registry_.set(TRANSITION_FILTER_LIVENESS, createCSPTransitionFilter);
    }

    // A liveness search keeps its source states unchanged, so it needs the
    // transitions that priorities or guarded receivers leave, each with the
    // condition under which it is taken.
    const bool priorities = system_->hasPriorities();
    const bool broadcast = system_->hasGuardedBroadcastReceivers();
    if (context_.job && (priorities || broadcast) && context_.job->isLivenessProperty()) {
        registry_.set(TRANSITION_FILTER_LIVENESS,
                      priorities && broadcast ? createLivenessTransitionFilterPriorityBroadcast
                      : priorities            ? createLivenessTransitionFilterPriority
                                              : createLivenessTransitionFilterBroadcast);
        registry_.set(SUCCESSOR_FILTER_LIVENESS, createBlockingSuccessorFilter);
    }

    switch (extrapolationKind) {
    case Extrapolation::automatic:
        throw Bug("Unreachable");
    case Extrapolation::none:
        // The fastest trace's clock grows with every lap of a timed loop, so
        // without its own extrapolation not even a bounded model would end.
        if (system_->getTauClock() == -1)
            registry_.remove(EXTRAPOLATION_FILTER);
        else
            registry_.set(EXTRAPOLATION_FILTER, createTimeClockFilter);
        break;
    case Extrapolation::difference:
        registry_.alias(EXTRAPOLATION_FILTER, DIFFERENCE_EXTRAPOLATION_FILTER);
        break;
    case Extrapolation::local:
        registry_.alias(EXTRAPOLATION_FILTER, system_->getTauClock() == -1 ? LOCAL_EXTRAPOLATION_FILTER
                                                                  : LU_LOCAL_EXTRAPOLATION_FILTER);
        break;
    case Extrapolation::lowerUpper:
        registry_.alias(EXTRAPOLATION_FILTER, LU_LOCAL_EXTRAPOLATION_FILTER);
        break;
    default:
        break;
    }
    registry_.alias(MESK_EXTRAPOLATION_FILTER, EXTRAPOLATION_FILTER);

    registry_.set(PASSED_WAITING_LIST, createPassedWaitingList);
    registry_.set(PASSED_LIST, createPassedList);
}

PathRef ModelChecker::generateTrace(const SymbolicState* start, TraceRef trace,
                                    const ExpressionRef& target)
{
    return replayTrace(&registry_, start, std::move(trace), target);
}
