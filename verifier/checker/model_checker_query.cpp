// Running one query on the model checker: compiling its property, choosing
// and running the search its kind asks for, and turning the outcome into the
// job's result code and the result text.
#include "verifier/checker/model_checker.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>

#include "base/exceptions.h"
#include "model/core/node_kind.h"
#include "verifier/checker/bound_confirmation.h"
#include "verifier/checker/common/deadlock.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/property_builder.h"
#include "verifier/checker/reachability_filter.h"
#include "verifier/checker/result_text.h"
#include "verifier/checker/robust_checker.h"
#include "verifier/checker/search_frame.h"
#include "verifier/checker/sinks.h"
#include "verifier/checker/verdict.h"
#include "verifier/filters/scalarset/scalarset_info.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"

namespace {

// The statistical kinds run on concrete states, which the symbolic
// restrictions do not concern.
bool statistical(int32_t kind)
{
    return (kind >= PropertyKind::PROBA_BOX_GE && kind <= PropertyKind::SIMULATE_REACH) ||
           kind == PropertyKind::MITL;
}


bool copiesWithOffset(const System& system)
{
    for (const ProcessRef& process : system.getProcesses())
        for (const EdgeRef& edge : process->getEdges())
            if (edge->copiesWithOffset())
                return true;
    return false;
}

// The statistical search of a kind, once its library has handed it in.
ModelChecker::SearchResult runStatistical(ModelChecker::SearchBuilder build, ModelChecker& checker)
{
    if (!build)
        throw SystemException("Unsupported property type.");
    return build(checker);
}

// Forgets the job the check ran, which the caller releases afterwards,
// with what the context held of it.
struct CurrentJob
{
    SearchContext& context;
    ~CurrentJob()
    {
        context.job = nullptr;
        context.statistics = nullptr;
        context.boundFeedback = nullptr;
        context.boundGrowth = nullptr;
        context.boundAnswered = nullptr;
    }
};

// Puts the options a bound query's candidate search does not follow aside
// while it runs, and back afterwards. Without extrapolation the search need
// not end where a clock grows, whether or not the query asks for a clock:
// the abstraction changes no discrete value, and every clock's bound is
// confirmed by exact queries. A depth-first order (random or not) only
// changes which states the search meets first, as it explores them all,
// but meets large zones late and explores more of the zones they cover:
// breadth first costs less, and answers alike run after run. A bound
// carries no trace, so none is recorded.
class BoundSearchOptions
{
public:
    BoundSearchOptions(Options& options, bool bound) : options_(options), asked_(options)
    {
        if (bound && options.extrapolation == Extrapolation::none)
            options.extrapolation = Extrapolation::automatic;
        if (bound)
            options.traceKind = TraceKind::none;
        if (bound && (options.order == SearchOrder::depthFirst ||
                      options.order == SearchOrder::randomDepthFirst))
            options.order = SearchOrder::breadthFirst;
    }
    // Whole: a compilation under the search's options settles the trace
    // criterion from them, which would outlive the query and leave a later
    // optimal trace without its cost.
    ~BoundSearchOptions() { options_ = asked_; }
    BoundSearchOptions(const BoundSearchOptions&) = delete;
    BoundSearchOptions& operator=(const BoundSearchOptions&) = delete;
    const Options& asked() const { return asked_; }

private:
    Options& options_;
    const Options asked_;
};

// The bounded expression each search of a bound query is made for: one
// for each that asks for a clock, its clocks at their constant; -1 where
// none does. The expressions that ask for no clock are read on the first
// search, as any search finds their values.
std::vector<int32_t> boundFoci(const AbstractJob& job)
{
    std::vector<int32_t> foci;
    for (int32_t i = 1; i < job.getExpressionCount(); ++i)
        if (job.getSource(i).getType().is(ZEPH::CLOCK))
            foci.push_back(i - 1);
    if (foci.empty())
        foci.push_back(-1);
    return foci;
}

// The threshold a hypothesis test was asked for.
double testThreshold(const AbstractJob& job)
{
    const ZEPH::expr_t r = job.getProperty().expression.getChild(3);
    return r.getKind() == ZEPH::DOUBLE ? r.getDouble() : double(r.getValue());
}

} // namespace

// ---- property compilation --------------------------------------------------

void ModelChecker::compileProperty(AbstractJob* job)
{
    unused_ = false;
    // The deadlock predicate makes a pipeline of its own: only a property
    // that names it gets one.
    const ExpressionRef none;
    const ExpressionRef deadlock = containsDeadlock(job->getProperty().expression)
                                       ? ExpressionRef(new DeadlockExpr(&registry_, system_))
                                       : none;
    Compiler& compiler = *compiler_;
    job->clearCompiled();
    // The query's code leaves the system as the model's compilation made
    // it: what it finds about itself is the query's.
    const Compiler::QueryScope scope(compiler, job->traits);

    const int32_t kind = job->getKind();
    const ZEPH::expr_t property = job->getProperty().expression;
    auto child = [&](uint32_t i) -> ZEPH::expr_t { return property.getChild(i); };
    auto pred = [&](const ZEPH::expr_t& e) { return compiler.buildPredicate(e, deadlock); };
    auto prog = [&](const ZEPH::expr_t& e) { return compiler.buildProgramExpression(e, false); };
    auto add = [&](const ZEPH::expr_t& e, const ExpressionRef& compiled) {
        job->addExpression(e, compiled);
    };
    // The bound of a run, by steps (marker 0), by time (any other marker)
    // or by a clock, which is then the job's last expression.
    auto runBound = [&](const ZEPH::expr_t& marker, int32_t value, RunBoundKind& boundKind,
                        int32_t& bound) {
        if (marker.getKind() == ZEPH::CONSTANT) {
            const int32_t v = marker.getValue();
            if ((v != 0 && value < 1) || (v == 0 && value < 0))
                throw SystemException("$Invalid_bound_value");
            boundKind = v != 0 ? RunBoundKind::time : RunBoundKind::steps;
            bound = value;
        } else {
            boundKind = RunBoundKind::clock;
            bound = value;
            add(marker, prog(marker));
        }
    };
    auto constant = [&](const ZEPH::expr_t& e) { return compiler.evaluateConstant(e); };

    switch (kind) {
    case PropertyKind::AG:
    case PropertyKind::AF:
    case PropertyKind::AG_STAR:
        add(child(0), pred(child(0))->negate());
        break;
    case PropertyKind::EF:
    case PropertyKind::EG:
    case PropertyKind::EF_STAR:
        add(child(0), pred(child(0)));
        break;
    case PropertyKind::LEADS_TO:
        add(child(0), pred(child(0)));
        add(child(1), pred(child(1))->negate());
        break;
    case PropertyKind::PROBA_BOX_GE:
    case PropertyKind::PROBA_DIAMOND_GE:
    case PropertyKind::PROBA_BOX:
    case PropertyKind::PROBA_DIAMOND: {
        const bool test = kind == PropertyKind::PROBA_BOX_GE || kind == PropertyKind::PROBA_DIAMOND_GE;
        const bool always = kind == PropertyKind::PROBA_BOX_GE || kind == PropertyKind::PROBA_BOX;
        const ZEPH::expr_t path = child(test ? 2 : 3);
        add(path, always ? pred(path)->negate() : pred(path));
        if (test) {
            job->threshold = testThreshold(*job);
        } else {
            job->threshold = -1;
            add(child(1), pred(child(1))->negate());
        }
        runBound(child(0), constant(child(test ? 1 : 2)), job->boundKind, job->bound);
        break;
    }
    case PropertyKind::PROBA_CMP: {
        // Predicates, as for one probability: compiled as plain programs
        // their clock comparisons could not time a delay, and a side whose
        // predicate starts to hold while time passes was judged false.
        ExpressionRef first = pred(child(3));
        if (child(2).getValue() == ZEPH::PATH_BOX)
            first = first->negate();
        ExpressionRef second = pred(child(7));
        if (child(6).getValue() == ZEPH::PATH_BOX)
            second = second->negate();
        add(child(3), first);
        add(child(7), second);
        job->firstPathOperator = child(2).getValue();
        job->secondPathOperator = child(6).getValue();
        // A bound may be any computable integer, a constant's name too.
        runBound(child(0), constant(child(1)), job->boundKind, job->bound);
        runBound(child(4), constant(child(5)), job->secondBoundKind, job->secondBound);
        break;
    }
    case PropertyKind::PROBA_EXP: {
        const int32_t runs = constant(child(2));
        if (runs < 1)
            throw SystemException("$Invalid_run_value");
        job->runCount = runs;
        // A value over clocks is real: t + n, t - x, a choice of clocks
        // as much as t itself.
        job->clockExpression = !child(3).getType().isIntegral();
        add(child(3), job->clockExpression ? compiler.buildProgramExpression(child(3), true)
                                           : pred(child(3)));
        job->maximum = constant(child(4));
        runBound(child(0), constant(child(1)), job->boundKind, job->bound);
        break;
    }
    case PropertyKind::SIMULATE:
    case PropertyKind::SIMULATE_REACH: {
        AbstractJob::Simulation& record = job->simulation;
        record.runs = child(0).getValue();
        // A simulation without a run would have no slot to record into.
        if (record.runs < 1)
            throw SystemException("$Invalid_run_value");
        runBound(child(1), constant(child(2)), job->boundKind, job->bound);
        uint32_t n = property.getSize();
        if (kind == PropertyKind::SIMULATE_REACH) {
            record.stopPredicate = compiler.buildPredicate(child(n - 2), none);
            record.hasStopPredicate = true;
            record.wanted = child(n - 1).getValue();
            n -= 2;
        }
        for (uint32_t j = 3; j < n; ++j) {
            AbstractJob::Series series;
            series.text = child(j).toString();
            series.clock = child(j).getType().is(ZEPH::CLOCK);
            CodeTraits traits;
            {
                const Compiler::QueryScope own(compiler, traits);
                series.expression = compiler.buildProgramExpression(child(j), true);
            }
            job->traits.add(traits);
            record.realFunctions = record.realFunctions || traits.maths;
            record.series.push_back(std::move(series));
        }
        break;
    }
    case PropertyKind::SUP:
    case PropertyKind::INF: {
        add(child(0), compiler.buildPredicate(child(0), none));
        const ZEPH::expr_t list = child(1);
        const uint32_t m = list.getSize();
        boundFeedback_ = std::make_unique<BoundRecord[]>(m);
        for (uint32_t j = 0; j < m; ++j) {
            const ZEPH::expr_t e = list.getChild(j);
            if (e.getType().is(ZEPH::CLOCK)) {
                boundFeedback_[j] = {1, 2147483646, false};
                add(e, kind == PropertyKind::SUP ? compiler.buildClockSupExpr(e)
                                                 : compiler.buildClockInfExpr(e));
            } else {
                const ZEPH::interval_t range = compiler.getAnalyser().getRange(e);
                boundFeedback_[j] = {range.lower, range.upper, false};
                add(e, prog(e));
            }
        }
        break;
    }
    case PropertyKind::MITL:
        add(child(0), compiler.buildMitlFormula(child(0)));
        break;
    case PropertyKind::SCENARIO:
        // A chart can be parsed but not checked: the query's fault, not the
        // engine's.
        throw SystemException("Invalid property type");
    default:
        throw Bug("Invalid property type");
    }
}

// ---- running a query -------------------------------------------------------

bool ModelChecker::compilesModelFirst(const AbstractJob& job) const
{
    const int32_t kind = job.getKind();
    // Queries refused for their kind or by the system are refused after
    // their property compiled, as before any compilation of their own.
    if (statistical(kind) || kind == PropertyKind::SCENARIO || !system_ || !system_->isSymbolic() ||
        system_->hasGuardedUrgentEdges())
        return false;
    if (containsDeadlock(job.getProperty().expression))
        return true;
    return !mayKeepCompilation(kind, job.isReachabilityProperty());
}

void ModelChecker::check(AbstractJob* job)
{
    CurrentJob forget{context_};
    clearStopRequest();
    // Whatever the query's end, its reply must not carry the last one's text.
    text_.clear();
    statistical_ = StatisticalResult();
    boundFeedback_.reset();
    // Every compilation draws a seed; a query refused for its property must
    // leave the draws of later queries as if it had compiled nothing.
    const base::SeedSequence seeds = *context_.seeds;
    bool ownModel = false;
    auto forgetOwnModel = [&] {
        if (ownModel)
            *context_.seeds = seeds;
    };
    try {
        // A compilation that failed inside an earlier query left nothing to
        // compile the property against; one made for another query's own
        // search options is not this query's.
        compileForOptions();
        if (compilesModelFirst(*job)) {
            setCurrentJob(job);
            compileModelFor(*job);
            ownModel = true;
        }
        compileProperty(job);
    } catch (const CompileError& e) {
        forgetOwnModel();
        failQuery(job, e.what(), e.getPosition());
        return;
    } catch (const CannotEvaluateExpression& e) {
        forgetOwnModel();
        failQuery(job, e.what(), e.getPosition());
        return;
    } catch (...) {
        if (ownModel) {
            forgetOwnModel();
            forgetSearch();
        }
        throw;
    }
    ExtrapolationInfo bounds;
    job->acceptAll(bounds);
    runSearch(bounds, job, compilations_);
}

void ModelChecker::failQuery(AbstractJob* job, const char* message, TextRange at)
{
    // The search may have passed a state whose successors it never made;
    // a later query must not start from its list.
    forgetSearch();
    model_->addError(uint32_t(at.first), uint32_t(at.second), message);
    job->setResult(JobResult::ERROR);
}

void ModelChecker::runSearch(const ExtrapolationInfo& bounds, AbstractJob* job, int64_t compiledAt)
{
    text_.clear();
    statistical_ = StatisticalResult();
    if (compiledAt != compilations_)
        boundFeedback_.reset();
    try {
        runQuery(bounds, job, compiledAt);
    } catch (const RunStopped&) {
        // The stop came while the model's code ran one of its loops: the
        // query ends as a search that read the stop between two steps.
        forgetSearch();
        return;
    } catch (...) {
        // A half-filled list is wrong for a later query and, when memory ran
        // out, is what the next one needs given back.
        forgetSearch();
        throw;
    }
    // A search stopped on request has a waiting list nobody will finish.
    if (isStopRequested())
        forgetSearch();
}

void ModelChecker::forgetSearch()
{
    dropSearch();
    lastCompiledKind_ = -1;
    modelPending_ = false;
}

// A statistical run reads the compiled system and nothing a symbolic search
// set up, so the compilation at hand serves it. Only the model's random
// draws start again, from the seed a new compilation would draw, so that
// its runs do not depend on the queries before it.
void ModelChecker::prepareStatisticalRun(const ExtrapolationInfo& bounds)
{
    const int32_t kind = context_.job->getKind();
    lastCompiledKind_ = kind;
    unused_ = false;
    dropSearch();
    compiler_->restartRandom();
    if (!bounds.getDifferenceConstraints().empty() &&
        (options_.traceCriterion == TraceCriterion::fastest ||
         options_.traceCriterion == TraceCriterion::slowest)) {
        clear();
        throw SystemException(
            "$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints");
    }
}

void ModelChecker::runQuery(const ExtrapolationInfo& bounds, AbstractJob* job, int64_t compiledAt)
{
    const int32_t kind = job->getKind();
    if (system_ && !statistical(kind)) {
        if (!system_->isSymbolic() || !job->traits.symbolic)
            throw SystemException("$Property_cannot_be_checked_on_this_system");
        if (system_->hasGuardedUrgentEdges()) {
            // Random runs take such edges; a zone cannot. The load's warning
            // is long gone, so the refusal says where the edge is.
            std::ostringstream where;
            if (model_ && model_->firstClockGuardedUrgentEdge)
                where << *model_->firstClockGuardedUrgentEdge;
            else
                where << "$Clock_guards_are_not_allowed_on_urgent_edges";
            throw SystemException("%s", where.str().c_str());
        }
    }
    setCurrentJob(job);
    job->setResult(JobResult::STARTED);
    try {
        const bool symbolic = !statistical(kind);
        // Only the exact queries that confirm the candidate bounds give a
        // letter, so the candidate search need not follow every option.
        const bool boundQuery = symbolic && (kind == PropertyKind::SUP || kind == PropertyKind::INF);
        BoundConstants constants(bounds, *job, symbolic ? system_.get() : nullptr,
                                 boundQuery ? boundFoci(*job).front() : -1);
        const BoundSearchOptions candidate(options_, boundQuery);
        // The bound's queries share their checkers, let go with the query.
        struct LetGo
        {
            std::unique_ptr<BoundQueries>& held;
            ~LetGo() { held.reset(); }
        } letGo{boundQueries_};
        if (boundQuery)
            boundQueries_ = std::make_unique<BoundQueries>(model_, candidate.asked(), context_.pageBlocks);
        const int64_t glanced =
            boundQuery ? glancePastConstant(constants, *job, boundFoci(*job).front()) : 0;
        if (symbolic) {
            const bool deadlock = containsDeadlock(job->getProperty().expression);
            if (deadlock)
                lastCompiledKind_ = -1;
            const bool lowerUpper = (job->isReachabilityProperty() && !deadlock) ||
                                    livenessMayUseLowerUpper(*job, deadlock);
            compileSystem(boundQuery ? constants.bounds() : bounds,
                          lowerUpper || (boundQuery && !deadlock && boundSearchLowerUpper()));
            if (deadlock)
                lastCompiledKind_ = -1;
        } else {
            prepareStatisticalRun(bounds);
        }
        if (compiledAt != compilations_)
            compileProperty(job);

        // Why the search may find states that no run reaches, if it may:
        // bit-state hashing, which must only miss states, refuses it so.
        const char* inexactReason = nullptr;
        if (!symbolic) {
            // Random runs are concrete: no approximation concerns them.
        } else if (differenceConstraints_ && nonZeroClockReset_)
            inexactReason = "$Cannot_use_under-approximation_for_system_with_expressions_over_"
                      "clock_differences_and_non-zero_assignments_to_clocks";
        else if (options_.extrapolation == Extrapolation::lowerUpper) {
            // Asked for, they are used also where the model or the query
            // refuses them, and may then find states that no run reaches.
            if (!lowerUpper_)
                inexactReason = "$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_"
                          "E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries";
            else if (differenceConstraints_)
                inexactReason = "$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_"
                          "models_or_queries_that_compare_clocks_with_one_another";
            else if (system_->hasPriorities() || system_->hasGuardedBroadcastReceivers() ||
                     copiesWithOffset(*system_))
                // A plain clock copy passes its bounds back to the clock it
                // reads, lower to lower and upper to upper, which keeps
                // reachability exact; a priority or a guarded receiver does
                // not, and a copy with an offset is not held to it.
                inexactReason = "$Cannot_use_under-approximation_with_lower/upper_extrapolation_for_"
                          "models_with_priorities,_guarded_broadcast_receivers_or_clock_copies";
        } else if (options_.extrapolation == Extrapolation::local && differenceConstraints_)
            inexactReason = "$Cannot_use_under-approximation_with_local_extrapolation_for_"
                      "models_or_queries_that_compare_clocks_with_one_another";

        const bool inexact = inexactReason != nullptr;
        if (options_.representation == Representation::underApproximation && inexact) {
            job->reportError(inexactReason);
            return;
        }

        const bool bound = kind == PropertyKind::SUP || kind == PropertyKind::INF;
        SearchResult found{false, -1, -1};
        bool confirmed = false;
        if (bound && boundFeedback_)
            confirmed = settleBounds(bounds, *job, constants, candidate.asked(), inexact, glanced);
        else
            found = createSearch();
        if (lowerUpperLiveness_ && !found.outcome && deadlockNoted_) {
            // Only a deadlock stood against the property, and it may lie in
            // what the lower/upper abstraction added: the local one decides.
            compileSystem(bounds, false);
            compileProperty(job);
            found = createSearch();
        }
        // A statistical check that met a fault of the model has no verdict:
        // its report is the whole text.
        if (job->getResult() == JobResult::ERROR)
            return;
        // Steps that do not lead back to the initial state would replay as
        // a path the model does not take, or not at all.
        if (found.first != -1 && !inexact && traceStore_ && traceStore_->reachesRoot(found.first))
            job->setTraces(traceStore_->getTrace(found.first),
                           traceStore_->createTrace(found.first, found.second));

        Verdict verdict = verdictOf(outcomeOf(found.outcome, inexact, *job), kind);
        switch (kind) {
        case PropertyKind::SUP:
        case PropertyKind::INF:
            // Definite only where exact queries confirmed every bound.
            verdict = confirmed ? 0 : 1;
            writeBoundsText(job);
            break;
        default:
            if (statistical(kind) && kind != PropertyKind::SIMULATE &&
                kind != PropertyKind::SIMULATE_REACH) {
                std::ostringstream os;
                const bool test =
                    kind == PropertyKind::PROBA_BOX_GE || kind == PropertyKind::PROBA_DIAMOND_GE;
                writeStatisticalText(os, kind, verdict,
                                     test ? job->threshold : statistical_.estimate, job->maximum,
                                     options_);
                statistical_.verdict = os.str();
            }
            break;
        }
        job->setResult(resultOf(verdict));
    } catch (const CompileError& e) {
        failQuery(job, e.what(), e.getPosition());
    } catch (const CannotEvaluateExpression& e) {
        failQuery(job, e.what(), e.getPosition());
    }
}

bool ModelChecker::boundSearchLowerUpper() const
{
    // A bound search chooses its extrapolation as reachability does while
    // its bounds lie below the asked clocks' constants; one that asks for no
    // clock reads only discrete values, which reachability keeps.
    return options_.extrapolation == Extrapolation::automatic;
}

int64_t ModelChecker::glancePastConstant(BoundConstants& constants, AbstractJob& job, int32_t focus)
{
    // A sup that a state soon shows past its clock's constant lies beyond
    // it: the first search need not keep the clock's values below, which
    // split its zones where the model alone does not, often doubling them.
    // Only a clock no edge writes is looked at: the look costs about what
    // a small model's search does, and a clock that is reset mostly stays
    // below its constant.
    constexpr int64_t glance = 64;
    if (!constants.active() || !constants.sup() || !constants.unwritten() || focus < 0)
        return 0;
    int64_t took = 0;
    if (BoundConfirmation::ask(*boundQueries_, context_.stop, job, ZEPH::GT, focus + 1,
                               constants.constant(), glance, took,
                               SearchOrder::depthFirst) == BoundConfirmation::Reach::yes)
        constants.passedConstant();
    return took;
}

bool ModelChecker::settleBounds(const ExtrapolationInfo& bounds, AbstractJob& job, BoundConstants& first,
                                const Options& asked, bool inexact, int64_t glanced)
{
    const std::size_t records = std::size_t(job.getExpressionCount() - 1);
    // The records as they start: the ends of each expression's range.
    const std::vector<BoundRecord> ranges(boundFeedback_.get(), boundFeedback_.get() + records);
    std::vector<BoundRecord> answers = ranges;
    bool exact = true;
    const std::vector<int32_t> foci = boundFoci(job);
    for (std::size_t g = 0; g < foci.size(); ++g) {
        if (isStopRequested() || job.getResult() == JobResult::ERROR)
            return false;
        std::optional<BoundConstants> own;
        int64_t before = glanced;
        if (g > 0) {
            own.emplace(bounds, job, system_.get(), foci[g]);
            before = glancePastConstant(*own, job, foci[g]);
            compileSystem(own->bounds(), boundSearchLowerUpper());
            compileProperty(&job);
        }
        std::vector<std::size_t> answered;
        for (std::size_t i = 0; i < records; ++i)
            if (int32_t(i) == foci[g] || (g == 0 && !job.getSource(int32_t(i) + 1).getType().is(ZEPH::CLOCK)))
                answered.push_back(i);
        std::copy(ranges.begin(), ranges.end(), boundFeedback_.get());
        // The growth of a clock another group answers is that group's to
        // prove.
        std::vector<uint8_t> mask(records, 0);
        for (const std::size_t i : answered)
            mask[i] = 1;
        context_.boundAnswered = &mask;
        const bool settled = settleBoundGroup(own ? *own : first, job, asked, inexact, ranges, answered, before);
        context_.boundAnswered = nullptr;
        exact = exact && settled;
        for (const std::size_t i : answered)
            answers[i] = boundFeedback_[i];
    }
    std::copy(answers.begin(), answers.end(), boundFeedback_.get());
    return exact;
}

bool ModelChecker::settleBoundGroup(BoundConstants& constants, AbstractJob& job, const Options& asked,
                                    bool inexact, const std::vector<BoundRecord>& ranges,
                                    const std::vector<std::size_t>& answered, int64_t before)
{
    const std::size_t recordCount = ranges.size();
    // Where the processes that bear on the bounds leave clocks aside, a
    // search without those clocks is often a small part of the whole, and
    // its bounds, once a state is shown to reach them, are the answer.
    // Bounds the search of the processes that bear on them found, which
    // hold on the model whether or not it reaches them.
    std::vector<BoundRecord> sound;
    const bool overApproximable =
        constants.active() && constants.uncompared() && !constants.unrelated().empty() &&
        (asked.representation == Representation::dbm || asked.representation == Representation::compact) &&
        asked.extrapolation == Extrapolation::automatic && !inexact && !differenceConstraints_ &&
        !system_->hasStopWatches() && !system_->hasStoppedClocks() && !system_->hasClockCopies() &&
        !system_->hasPriorities() && !system_->hasGuardedBroadcastReceivers() &&
        (!context_.scalarsets || context_.scalarsets->isEmpty()) && !containsDeadlock(job.getProperty().expression);
    if (overApproximable) {
        const bool lowerUpper = lowerUpper_;
        int64_t explored = 0;
        const bool settled = settleOverApproximated(constants, job, answered, explored, sound);
        if (settled)
            return true;
        if (isStopRequested() || job.getResult() == JobResult::ERROR)
            return false;
        compileSystem(constants.bounds(), lowerUpper);
        compileProperty(&job);
    }
    createSearch();
    // The bound search explores every state once, as A[] true does: its work
    // is the measure of what the rest may cost.
    const int64_t cost = reachability_ ? reachability_->boundSearchWork() : 0;
    const BoundBudget budget(cost);
    const int64_t allowed = budget.searches();
    // Per record: the work its further searches took of its budget,
    // and the looks before the search.
    std::vector<int64_t> spent(recordCount, 0);
    for (const std::size_t i : answered)
        spent[i] = before;
    auto left = [&](std::size_t i) { return std::max<int64_t>(allowed - spent[i], 0); };
    const bool candidateLowerUpper = lowerUpper_;
    const bool raising = constants.active();
    // Per bounded expression: some search proved that its clock grows for
    // ever. A later search is made for what the earlier left unproven, and
    // proves the rest no more.
    std::vector<uint8_t> grown;
    auto gather = [&] {
        if (!reachability_)
            return;
        const std::vector<uint8_t>& now = reachability_->boundsUnbounded();
        grown.resize(std::max(grown.size(), now.size()), 0);
        for (std::size_t i = 0; i < now.size(); ++i)
            grown[i] = grown[i] || now[i];
    };
    gather();
    // The search decided the asked clocks' constraints up to their constant
    // as a reachability query would: a list that keeps every state, the
    // abstraction reachability chooses (or one kept as exact), and a model
    // whose clocks none of the exceptions below makes it approximate.
    const bool decided = constants.active() &&
                         (asked.representation == Representation::dbm ||
                          asked.representation == Representation::compact) &&
                         (asked.extrapolation == Extrapolation::automatic ||
                          asked.extrapolation == Extrapolation::difference) &&
                         !inexact && !system_->hasStopWatches() && !system_->hasStoppedClocks() &&
                         !system_->hasClockCopies();
    // What the glances and the searches after a search need at least: the
    // one ends early on a proof, the others at their witnesses.
    const int64_t reserve = budget.reserve();
    auto searchCap = [&](std::size_t i) { return left(i) - reserve; };
    // Where the abstraction of an asked clock hides its bound, a search that
    // keeps the clock exact, as the query itself does, finds the bound as one
    // instead of the queries' searching for it. It need not end where the
    // clock grows for ever: past what is left of the bound's budget it leaves
    // the bound to the queries.
    // The i-th record found by a search of the group with other bounds,
    // within cap work, the records left as they were; false when the
    // search did not end.
    auto searchAgain = [&](std::size_t i, const ExtrapolationInfo& bounds, int64_t cap, BoundRecord& found) {
        const std::vector<BoundRecord> before(boundFeedback_.get(), boundFeedback_.get() + recordCount);
        compileSystem(bounds, candidateLowerUpper);
        compileProperty(&job);
        reachability_->capBoundSearch(cap);
        createSearch();
        const bool finished = !reachability_->boundSearchCapped() && !isStopRequested();
        spent[i] += reachability_->boundSearchWork();
        reachability_->capBoundSearch(INT64_MAX);
        found = boundFeedback_[i];
        std::copy(before.begin(), before.end(), boundFeedback_.get());
        return finished;
    };
    // A search that records its graph, walking it depth first, proves a
    // growth by rounds on the runs it follows at once: a first walk, a
    // small part of the first search, spares the searches below where the
    // clock grows for ever. One cut short is made again, past them, with
    // a unit of its own: where the rounds lie past many states (a counter's
    // rounds before them, say), the searches below, which cannot end where
    // the clock grows for ever, leave nothing. Where it proves nothing, the
    // searches below find the
    // bound. It is made for the clocks of the group left unproven, from
    // what is left of their budgets; the records stay those of the search
    // before it, which covers its states.
    bool growthCut = false;
    auto searchGrowth = [&](auto capOf) {
        growthCut = false;
        if (!raising || isStopRequested() || job.getResult() == JobResult::ERROR ||
            !constants.growthUnproven(boundFeedback_.get(), grown))
            return;
        const std::vector<BoundRecord> before(boundFeedback_.get(), boundFeedback_.get() + recordCount);
        std::vector<uint8_t> wanted(recordCount, 0);
        int64_t cap = INT64_MAX;
        for (std::size_t i : answered) {
            wanted[i] = job.getSource(int32_t(i) + 1).getType().is(ZEPH::CLOCK) && before[i].seen &&
                        dbm::isInfinite(before[i].lower) && !(i < grown.size() && grown[i]);
            if (wanted[i])
                cap = std::min(cap, capOf(i));
        }
        if (cap == INT64_MAX || cap <= 0)
            return;
        compileSystem(constants.growthBounds(), false);
        compileProperty(&job);
        context_.boundGrowth = &wanted;
        reachability_->capBoundSearch(cap);
        createSearch();
        const int64_t took = reachability_->boundSearchWork();
        growthCut = reachability_->boundSearchCapped();
        reachability_->capBoundSearch(INT64_MAX);
        context_.boundGrowth = nullptr;
        for (std::size_t i = 0; i < recordCount; ++i)
            if (wanted[i])
                spent[i] += took;
        // A search cut short keeps the proofs it made: each is a cycle or a
        // state the model reaches.
        gather();
        std::copy(before.begin(), before.end(), boundFeedback_.get());
    };
    // Whether the i-th record's bound is still hidden by the abstraction of
    // its clock, with budget left for a search: the searches below run only
    // then.
    auto stillHidden = [&](std::size_t i) {
        return raising && !isStopRequested() && job.getResult() != JobResult::ERROR &&
               constants.hidden(i, boundFeedback_[i], i < grown.size() && grown[i]) && left(i) > reserve;
    };
    std::vector<uint8_t> keptExact(recordCount, 0);
    auto searchExact = [&](std::size_t i) {
        if (!stillHidden(i))
            return;
        // An inf the widening may have made at the constant stands where a
        // state is found short of the next whole value, as is common; a
        // first look for one, a quarter of the first search, spares the
        // search.
        if (!constants.sup() && decided) {
            const BoundRecord& r = boundFeedback_[i];
            const int32_t v = dbm::boundValue(r.upper);
            if ((r.upper & 1) == 0 && v == constants.constant()) {
                int64_t took = 0;
                const BoundConfirmation::Reach below = BoundConfirmation::ask(
                    *boundQueries_, context_.stop, job, ZEPH::LT, int32_t(i) + 1,
                    int64_t(v) + 1, std::min(left(i), reserve), took);
                spent[i] += took;
                if (below == BoundConfirmation::Reach::yes)
                    return;
            }
        }
        BoundRecord exact;
        if (searchAgain(i, constants.exact(i), searchCap(i), exact)) {
            boundFeedback_[i] = exact;
            keptExact[i] = 1;
        }
    };
    // A sup still hidden may lie short of a value past every constant, as
    // one bounded by counted rounds does: a search with its clock kept up to
    // twice the constant, then four times and so on, ends as the first does
    // and finds it there as the exact one would. A level the clock is seen
    // to pass at once, depth first, needs no search.
    std::vector<int32_t> widenedTo(recordCount, -1);
    const int64_t past = raising && constants.sup()
                             ? BoundConfirmation::pastEveryConstant(model_, job, constants.largestConstant())
                             : 0;
    auto searchLevels = [&](std::size_t i) {
        for (int64_t c = 2 * int64_t(constants.constant()); c <= past; c *= 2) {
            if (keptExact[i] || !stillHidden(i))
                return;
            int64_t took = 0;
            const BoundConfirmation::Reach passed =
                BoundConfirmation::ask(*boundQueries_, context_.stop, job, ZEPH::GT,
                                       int32_t(i) + 1, c, std::min(left(i), reserve), took, SearchOrder::depthFirst);
            spent[i] += took;
            if (passed == BoundConfirmation::Reach::yes)
                continue;
            BoundRecord found;
            if (!searchAgain(i, constants.widened(i, int32_t(c)), left(i) - reserve, found))
                return;
            if (!constants.hidden(i, found, false, int32_t(c))) {
                boundFeedback_[i] = found;
                widenedTo[i] = int32_t(c);
            }
        }
    };

    // The plan. The first search, made above, found a candidate for every
    // bound of the group. Each step after it runs only where the bound is
    // still open and its budget (BoundBudget) can still pay for it, and
    // hands what it settled to the next:
    // 1. the walk for a growth by rounds (at most a quarter unit): proves
    //    clocks grow for ever, which keeps their sups at infinity;
    // 2. per bound still hidden, the search keeping its clock exact (what is
    //    left of the searches' two units, less a reserve): a bound it finds
    //    is the answer, with no query;
    // 3. per sup still hidden, the searches up to a level, each level first
    //    glanced at depth first: a bound found below its level is decided
    //    up to that level;
    // 4. the walk for growth again, with a unit of its own, where the first
    //    was cut short;
    // 5. where the processes that bear on a bound found it and the model's
    //    searches left it hidden, that bound, decided up to itself;
    // 6. the reachability queries (BoundConfirmation), which confirm or
    //    correct every candidate and leave M what their budget cannot
    //    settle.
    searchGrowth([&](std::size_t i) { return std::min(searchCap(i), reserve); });
    for (const std::size_t i : answered)
        searchExact(i);
    for (const std::size_t i : answered)
        searchLevels(i);
    if (growthCut)
        searchGrowth([&](std::size_t) { return budget.unit(); });
    const std::vector<uint8_t> proven = grown;
    if (isStopRequested() || job.getResult() == JobResult::ERROR)
        return false;
    // A proof of growth holds where the search's states are ones the model
    // reaches: not where the list or the abstraction adds states. Forced
    // lower and upper bounds only add states to a model that refuses them (a
    // search under them proves no growth by a delay).
    const bool real = reachability_ && asked.representation != Representation::overApproximation &&
                      (asked.extrapolation != Extrapolation::lowerUpper || !modelRefusesLowerUpper());
    std::vector<int32_t> decidedUpTo(recordCount, decided ? constants.constant() : -1);
    for (std::size_t i = 0; decided && i < recordCount; ++i)
        decidedUpTo[i] = keptExact[i] ? INT32_MAX : std::max(decidedUpTo[i], widenedTo[i]);
    // A bound the model's searches left hidden, where the search of the
    // processes that bear on it found one: nothing lies beyond that one,
    // and a witness of it settles it.
    for (const std::size_t i : answered) {
        if (i >= sound.size() || !sound[i].seen || keptExact[i] ||
            !constants.hidden(i, boundFeedback_[i], i < proven.size() && proven[i]))
            continue;
        const bool sup = constants.sup();
        const int32_t bound = sup ? sound[i].lower : sound[i].upper;
        if (dbm::isInfinite(bound))
            continue;
        boundFeedback_[i] = sound[i];
        decidedUpTo[i] = std::max(decidedUpTo[i], dbm::boundValue(bound));
    }
    const std::vector<uint8_t> none;
    BoundConfirmation confirmation(*boundQueries_, context_.stop, job, boundFeedback_.get(), ranges,
                                   real ? proven : none, constants.largestConstant(), decidedUpTo, cost);
    return confirmation.run(answered);
}

bool ModelChecker::settleOverApproximated(BoundConstants& constants, AbstractJob& job,
                                          const std::vector<std::size_t>& answered, int64_t& explored,
                                          std::vector<BoundRecord>& sound)
{
    // Its searches are small where it pays, and it gives way to the
    // searches of the model itself where they are not.
    constexpr int64_t budget = int64_t(1) << 13;
    constexpr int64_t passing = 256;
    const std::size_t recordCount = std::size_t(job.getExpressionCount() - 1);
    const std::vector<BoundRecord> start(boundFeedback_.get(), boundFeedback_.get() + recordCount);
    const bool lowerUpper = lowerUpper_;
    int64_t left = budget;
    // The records of one search under the bounds with the unrelated clocks
    // abstracted away; false when it did not end.
    // A state that only the abstraction reaches may break the model's rules
    // (a value out of range): the model itself is left to tell.
    auto search = [&](const ExtrapolationInfo& bounds) {
        std::copy(start.begin(), start.end(), boundFeedback_.get());
        try {
            compileSystem(constants.forgetting(bounds), lowerUpper);
            compileProperty(&job);
            reachability_->capBoundSearch(left);
            createSearch();
        } catch (const CompileError&) {
            forgetSearch();
            return false;
        } catch (const CannotEvaluateExpression&) {
            forgetSearch();
            return false;
        }
        left -= reachability_->boundSearchWork();
        const bool ended = !reachability_->boundSearchCapped();
        reachability_->capBoundSearch(INT64_MAX);
        return ended && !isStopRequested() && job.getResult() != JobResult::ERROR;
    };
    // As the confirmation looks for a witness: a glance depth first, then
    // breadth first with what is left.
    auto reached = [&](ZEPH::node_kind_t relation, std::size_t i, int64_t value) {
        return BoundConfirmation::lookForWitness(
                   [&](SearchOrder order, int64_t cap, int64_t& took) {
                       return BoundConfirmation::ask(*boundQueries_, context_.stop, job,
                                                     relation, int32_t(i) + 1, value, cap, took, order);
                   },
                   left) == BoundConfirmation::Reach::yes;
    };
    // Whether a state of the model soon shows the clock past c.
    auto passes = [&](std::size_t i, int64_t c) {
        int64_t took = 0;
        const BoundConfirmation::Reach answer =
            BoundConfirmation::ask(*boundQueries_, context_.stop, job, ZEPH::GT, int32_t(i) + 1, c,
                                   std::min(left, passing), took, SearchOrder::depthFirst);
        left -= took;
        return answer;
    };
    const int64_t past = BoundConfirmation::pastEveryConstant(model_, job, constants.largestConstant());
    std::vector<BoundRecord> found;
    const bool settled = [&] {
        // The levels of a sup end past every constant: a clock seen to pass
        // there (one that grows for ever) is left to the model's searches, and
        // so is a model that a glance explores whole.
        for (const std::size_t i : answered)
            if (constants.sup() && job.getSource(int32_t(i) + 1).getType().is(ZEPH::CLOCK) &&
                passes(i, past) != BoundConfirmation::Reach::unknown)
                return false;
        if (!search(constants.bounds()))
            return false;
        found.assign(boundFeedback_.get(), boundFeedback_.get() + recordCount);
        for (const std::size_t i : answered) {
            // A bound the abstraction of its own clock hides is looked for with
            // the clock kept up to twice its constant, then four times and so
            // on: each such search is about as small as the first.
            bool placed = !constants.hidden(i, found[i], false);
            for (int64_t c = 2 * int64_t(constants.constant()); !placed && c <= std::min<int64_t>(past, INT32_MAX);
                 c *= 2) {
                if (!search(constants.widened(i, int32_t(c))))
                    return false;
                placed = !constants.hidden(i, boundFeedback_[i], false, int32_t(c));
                if (placed)
                    found[i] = boundFeedback_[i];
            }
            if (!placed)
                return false;
            // A condition the larger search never meets is met by no run.
            if (!found[i].seen)
                continue;
            const bool clock = job.getSource(int32_t(i) + 1).getType().is(ZEPH::CLOCK);
            if (clock) {
                sound.resize(recordCount, BoundRecord{0, 0, false});
                sound[i] = found[i];
            }
            const auto witness = BoundConfirmation::witnessOf(constants.sup(), clock, found[i]);
            if (!witness || !reached(witness->relation, i, witness->value))
                return false;
        }
        return true;
    }();
    std::copy(start.begin(), start.end(), boundFeedback_.get());
    if (settled)
        for (const std::size_t i : answered)
            boundFeedback_[i] = found[i];
    explored = budget - left;
    return settled;
}

SearchOutcome ModelChecker::outcomeOf(bool found, bool inexact, const AbstractJob& job) const
{
    const int32_t kind = job.getKind();
    SearchOutcome outcome;
    outcome.found = found;
    if (statistical(kind))
        return outcome;
    const ReachabilityFilter* search = reachability_.get();
    outcome.exact = !inexact && !system_->hasStoppedClocks();
    switch (options_.representation) {
    case Representation::underApproximation:
        outcome.approximation = Approximation::under;
        break;
    case Representation::overApproximation: {
        // Only the trace check of a stopped reachability search confirms
        // what the over-approximation found; cost searches never stop, and
        // bounds are taken from every state they pass. A refinement leaves
        // the list short of states the model may reach.
        const bool traceChecked = traceStore_ && options_.traceKind != TraceKind::optimal &&
                                  (kind == PropertyKind::AG || kind == PropertyKind::EF) && search;
        outcome.approximation = traceChecked && !search->coversReachable()
                                    ? Approximation::overNarrowed
                                    : Approximation::over;
        outcome.confirmed = traceChecked && search->foundConfirmed();
        break;
    }
    default:
        break;
    }
    return outcome;
}

void ModelChecker::checkAll(const std::vector<AbstractJob*>& jobs)
{
    if (!options_.reuse) {
        for (AbstractJob* job : jobs) {
            check(job);
            if (isStopRequested())
                break;
        }
        return;
    }
    CurrentJob forget{context_};
    clearStopRequest();
    ExtrapolationInfo bounds;
    for (AbstractJob* job : jobs) {
        compileForOptions();
        compileProperty(job);
        job->acceptAll(bounds);
    }
    for (AbstractJob* job : jobs) {
        runSearch(bounds, job);
        if (isStopRequested())
            break;
    }
}

void ModelChecker::writeBoundsText(AbstractJob* job)
{
    const bool sup = job->getKind() == PropertyKind::SUP;
    std::ostringstream os;
    // The reply quotes the query as its user wrote it.
    writeBoundsHeading(os, sup, job->getSource(0).toQueryText());
    for (int32_t i = 1; i < job->getExpressionCount(); ++i) {
        const ZEPH::expr_t e = job->getSource(i);
        writeBoundLine(os, sup, e.toQueryText(), e.getType().is(ZEPH::CLOCK), boundFeedback_[i - 1]);
    }
    text_ = os.str();
}

// ---- the searches ----------------------------------------------------------

ModelChecker::SearchResult ModelChecker::createSearch()
{
    context_.boundFeedback = boundFeedback_.get();
    const int32_t kind = context_.job->getKind();
    switch (kind) {
    case PropertyKind::AG:
    case PropertyKind::EF:
        return buildReachabilitySearch(false);
    case PropertyKind::SUP:
    case PropertyKind::INF:
        return buildReachabilitySearch(true);
    case PropertyKind::AG_STAR:
    case PropertyKind::EF_STAR:
        return buildRobustSearch();
    case PropertyKind::EG:
    case PropertyKind::AF:
        return buildLivenessSearch();
    case PropertyKind::LEADS_TO:
    case PropertyKind::SCENARIO:
        return buildLeadsToSearch();
    case PropertyKind::PROBA_BOX_GE:
    case PropertyKind::PROBA_DIAMOND_GE:
    case PropertyKind::PROBA_BOX:
    case PropertyKind::PROBA_DIAMOND:
        return runStatistical(statisticalSearches_.probability, *this);
    case PropertyKind::PROBA_CMP:
        return runStatistical(statisticalSearches_.comparison, *this);
    case PropertyKind::PROBA_EXP:
        return runStatistical(statisticalSearches_.expectation, *this);
    case PropertyKind::MITL:
        return runStatistical(statisticalSearches_.mitl, *this);
    case PropertyKind::SIMULATE:
    case PropertyKind::SIMULATE_REACH:
        return runStatistical(statisticalSearches_.simulation, *this);
    default:
        if (statistical(kind))
            throw SystemException("Unsupported property type.");
        throw Bug("Unsupported property type.");
    }
}

ModelChecker::SearchResult ModelChecker::buildReachabilitySearch(bool bounds)
{
    ReachabilityFilter* search = reachability_.get();
    if (!search)
        throw Bug("The compilation has no reachability search");

    std::unique_ptr<StopSink> sink;
    switch (options_.traceKind) {
    case TraceKind::none:
    case TraceKind::some:
        sink = std::make_unique<StopSink>(search, costs_[0]);
        break;
    case TraceKind::optimal:
        sink = std::make_unique<MinCostSink>(search, costs_[0]);
        break;
    default:
        throw Bug("Cannot handle the requested trace type.");
    }

    search->connect(sink.get());
    search->setTraceCheck(options_.traceKind != TraceKind::none &&
                          options_.representation == Representation::overApproximation);
    SearchFrame::run(*this, *search, [this] { return InitialSuccessor(*this); });

    if (const SymbolicState* kept = sink->getState())
        return {true, kept->getTraceIndex(), -1};
    return {bounds, -1, -1};
}

ModelChecker::SearchResult ModelChecker::buildRobustSearch()
{
    // Every state the exact search reaches is reached robustly too, and the
    // exact search is far cheaper than following the path's cycles: a
    // target it reaches answers at once, with a witness that replays. Only
    // a representation whose states are all reached counts, and only with
    // extrapolation does that search end.
    if (reachability_ && options_.representation != Representation::overApproximation &&
        options_.extrapolation != Extrapolation::none) {
        const SearchResult exact = buildReachabilitySearch(false);
        if (exact.outcome || isStopRequested())
            return exact;
    }
    std::unique_ptr<RobustReachabilityChecker> search;
    {
        const SearchColourStates colours(context_);
        search.reset(createRobustReachabilityChecker(&registry_, searchSetup(context_)));
    }
    SearchResult result{false, -1, -1};
    {
        StopSink sink(search.get(), costs_[0]);
        search->connect(&sink);
        search->setTarget(context_.job->getExpression(0));
        SearchFrame::run(*this, *search, [this] { return InitialSuccessor(*this); });
        if (const SymbolicState* kept = sink.getState())
            result = {true, kept->getTraceIndex(), -1};
    }
    search.reset();
    dropped_ = true;
    return result;
}
