#include "verifier/checker/bound_search.h"

#include <algorithm>

#include "dbm/constraints.h"
#include "verifier/checker/common/options.h"
#include "verifier/filters/extrapolation_bounds.h"
#include "verifier/filters/scalarset/scalarset_info.h"
#include "verifier/system/location.h"

#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

void ReachabilitySup::start()
{
    condition_ = nullptr;
    bounded_.clear();
    feedback_ = context_.boundFeedback;
    job_ = context_.job;
    if (!job_)
        return;
    condition_ = job_->getExpression(0);
    for (int32_t i = 1; i < job_->getExpressionCount(); ++i) {
        ExpressionRef e = job_->getExpression(i);
        const bool clock = dynamic_cast<ClockSupExpr*>(e.get()) != nullptr;
        bounded_.push_back({std::move(e), clock});
    }
    unbounded_.assign(bounded_.size(), 0);
    answered_.assign(bounded_.size(), 1);
    if (const std::vector<uint8_t>* answered = context_.boundAnswered)
        for (std::size_t i = 0; i < answered_.size() && i < answered->size(); ++i)
            answered_[i] = (*answered)[i];
}

bool ReachabilitySup::delaysForever(SymbolicState& state)
{
    if (state.inUrgentLocationMasked(nullptr) || state.hasEnabledUrgentSync(-1, nullptr))
        return false;
    // A zone bounded above by no clock holds every delay of its members.
    for (const dbm::zone_t& zone : state.getZone()) {
        if (zone.isEmpty())
            continue;
        const uint32_t d = zone.dimension();
        const dbm::entry_t* m = zone.matrix();
        bool open = true;
        for (uint32_t i = 1; i < d && open; ++i)
            open = dbm::isInfinite(m[i * d]);
        if (open)
            return true;
    }
    return false;
}

bool ReachabilitySup::locationsDelayForever(SymbolicState& state)
{
    if (state.inUrgentLocationMasked(nullptr) || state.hasEnabledUrgentSync(-1, nullptr))
        return false;
    for (int32_t p = 0; p < state.getProcessCount(); ++p) {
        const ExpressionRef& invariant = state.getLocation(p)->getInvariant();
        if (invariant && !invariant->isTrivial())
            return false;
    }
    return true;
}

bool ReachabilitySup::meetsCondition(Successor* successor)
{
    return condition_->evaluate(successor->state.get()) != 0;
}

void ReachabilitySup::evaluateBounds(Successor* successor, bool upper)
{
    for (std::size_t i = 0; i < bounded_.size(); ++i) {
        BoundRecord& r = feedback_[i];
        const int32_t v = bounded_[i].expression->evaluate(successor->state.get());
        if (!upper) {
            if (v >= r.lower) {
                r.lower = v;
                r.seen = true;
            }
            if (!bounded_[i].clock || unbounded_[i] || !answered_[i] || !dbm::isInfinite(v))
                continue;
            if (proof_ != Proof::none && (proof_ == Proof::zone ? delaysForever(*successor->state)
                                                               : locationsDelayForever(*successor->state)))
                unbounded_[i] = 1;
        } else {
            // A clock's lower bounds are encoded: at equal values the
            // non-strict one (odd) is the lower, which flipping the
            // strictness bit orders.
            const bool lower = bounded_[i].clock ? (v ^ 1) <= (r.upper ^ 1) : v <= r.upper;
            if (lower) {
                r.upper = v;
                r.seen = true;
            }
        }
    }
}

bool ReachabilitySup::put(Successor* successor)
{
    if (!meetsCondition(successor))
        return false;
    if (bounded_.empty())
        return next->put(successor);
    evaluateBounds(successor, false);
    return false;
}

bool ReachabilityInf::put(Successor* successor)
{
    if (!meetsCondition(successor))
        return false;
    if (bounded_.empty())
        return next->put(successor);
    evaluateBounds(successor, true);
    return false;
}

// ---- choosing the stages -----------------------------------------------------

BoundSearch::BoundSearch(const SearchContext& context, pipeline::ConnectableCollection& members)
    : context_(context)
{
    // Each stage goes to the members as soon as it is made: when memory runs
    // out for the next, they give back those made so far.
    members.add(sup_ = new ReachabilitySup(context));
    members.add(inf_ = new ReachabilityInf(context));
    members.add(record_ = new GrowthCycleStage(cycles_));
}

bool BoundSearch::prepare()
{
    AbstractJob* job = context_.job;
    System* system = context_.system;
    const int32_t kind = job ? job->getKind() : -1;
    bound_ = kind == PropertyKind::SUP ? sup_ : kind == PropertyKind::INF ? inf_ : nullptr;
    explored_ = 0;
    list_ = nullptr;
    compared_ = 0;
    capped_ = false;

    // The clocks each bounded expression reads.
    std::vector<ClockSet> asked;
    bool clocks = false;
    if (bound_ && system) {
        for (int32_t i = 1; i < job->getExpressionCount(); ++i) {
            asked.emplace_back();
            if (auto* e = dynamic_cast<ClockSupExpr*>(job->getExpression(i).get()))
                for (int32_t clock : e->getClocks())
                    if (clock > 0 && clock < system->getClockCount()) {
                        asked.back().insert(clock);
                        clocks = true;
                    }
        }
    }
    const Options* options = context_.options;
    // A search that abstracts clocks away reaches states the model does
    // not: it proves no growth.
    const bool overApproximates = context_.bounds && !context_.bounds->forgotten().empty();
    if (bound_) {
        using Proof = ReachabilitySup::Proof;
        Proof how = Proof::none;
        if (clocks && !system->hasStopWatches() && !overApproximates) {
            // The lower/upper abstraction keeps the discrete states the
            // model reaches, except where it is forced on a model that
            // refuses it: priorities, guarded receivers, clock copies or
            // clocks compared with one another. The convex hull adds some.
            if (!context_.lowerUpper)
                how = Proof::zone;
            else if (job->getExpression(0)->isTrivial() && !context_.differenceConstraints &&
                     !system->hasPriorities() && !system->hasGuardedBroadcastReceivers() &&
                     !system->hasClockCopies() && options &&
                     options->representation != Representation::overApproximation)
                how = Proof::locations;
        }
        bound_->proveGrowth(how);
    }
    // The graph's paths are followed by runs where its zones are the
    // model's up to an extrapolation that keeps the runs of the regions: not
    // where clocks stop or are copied, where zones compare clocks with one
    // another, where lower and upper bounds are forced on priorities or
    // guarded broadcast receivers, where symmetry swaps processes or where
    // the list merges zones.
    if (clocks && kind == PropertyKind::SUP && context_.boundGrowth && !overApproximates && !system->hasStopWatches() &&
        !system->hasStoppedClocks() && !system->hasClockCopies() && !context_.differenceConstraints &&
        !(context_.lowerUpper && (system->hasPriorities() || system->hasGuardedBroadcastReceivers())) &&
        (!context_.scalarsets || context_.scalarsets->isEmpty()) && options &&
        options->representation != Representation::overApproximation) {
        // A graph the size of the walk's work holds what the walk
        // finds on its way to rounds that lie past many states (a counter's
        // rounds before them, say), within the memory of a few searches of
        // the model.
        constexpr int64_t largest = int64_t(1) << 22;
        const uint32_t limit = uint32_t(std::min(cap_ == INT64_MAX ? 0 : cap_, largest));
        cycles_.prepare(*system, std::move(asked), *context_.boundGrowth, job->getExpression(0), limit);
    } else {
        cycles_.deactivate();
    }
    return bound_ != nullptr;
}

pipeline::Filter<Successor, Successor>* BoundSearch::beforeList() const
{
    return bound_ && cycles_.active() ? record_ : nullptr;
}

pipeline::Sink<Successor>* BoundSearch::connect(pipeline::Sink<Successor>* next)
{
    bound_->connect(next);
    if (keepsOwnStates())
        record_->connect(bound_);
    return bound_;
}

void BoundSearch::finish()
{
    if (cycles_.active() && bound_ == sup_ && !context_.stop.requested()) {
        const std::vector<uint8_t>& grown = cycles_.proven();
        for (std::size_t i = 0; i < grown.size(); ++i)
            if (grown[i])
                sup_->markUnbounded(i);
    }
    // A walk the graph's limit ended is cut short as one at its cap is.
    if (cycles_.active() && cycles_.atLimit())
        capped_ = true;
    cycles_.finish();
}

// ---- the constants of the asked clocks ---------------------------------------

namespace {

// The clocks whose values can change neither what the asked clocks reach
// where the condition holds nor whether it holds: none of the processes
// that bear on those reads them. A process bears on them when the
// condition tests its locations, when it writes a variable that the
// condition, an asked expression or such a process reads, or when it
// shares a channel with such a process. Any other process only narrows
// their runs (an invariant that ends the time it may pass, a committed
// location that holds them up), so a search that abstracts its clocks
// away reaches every state the model reaches, and more.
ClockSet unrelatedClocks(System& system, const Expression& condition, const std::vector<ExpressionRef>& asked,
                         const ClockSet& askedClocks)
{
    ClockSet none;
    if (system.getBeforeUpdate() || system.getAfterUpdate())
        return none;
    const int32_t processes = system.getProcessCount();
    std::vector<uint8_t> bears(std::size_t(processes), 0);
    VariableSet read = condition.getReads();
    for (const ExpressionRef& e : asked)
        read.insert(e->getReads().begin(), e->getReads().end());
    // A bound reads its clocks as a value of the zone, not of a variable.
    for (int32_t v = 0; v < system.getVariableCount(); ++v)
        if (const auto* clock = dynamic_cast<const ClockVariable*>(system.getVariable(v)))
            if (askedClocks.count(clock->getClockIndex()) != 0)
                read.insert(v);
    std::set<uint32_t> channels;
    // Per process: what it reads, writes and synchronises on.
    struct Use
    {
        VariableSet reads;
        VariableSet writes;
        std::set<uint32_t> channels;
    };
    std::vector<Use> uses(static_cast<std::size_t>(processes), Use{});
    for (int32_t p = 0; p < processes; ++p) {
        const Process& process = *system.getProcess(p);
        Use& use = uses[std::size_t(p)];
        for (const EdgeRef& edge : process.getEdges()) {
            const VariableSet reads = edge->getReads();
            const VariableSet writes = edge->getClockWrites();
            use.reads.insert(reads.begin(), reads.end());
            use.writes.insert(writes.begin(), writes.end());
        }
        for (int32_t l = 0; l < process.getLocationCount(); ++l)
            if (const Location* location = process.getLocation(l); location && location->getInvariant())
                use.reads.insert(location->getInvariant()->getReads().begin(),
                                 location->getInvariant()->getReads().end());
        for (const auto* list : {&process.getInputChannels(), &process.getOutputChannels(), &process.getCspChannels()})
            use.channels.insert(list->begin(), list->end());
    }
    auto readsWritten = [&](const Use& use) {
        return std::any_of(use.writes.begin(), use.writes.end(), [&](int32_t v) { return read.count(v) != 0; });
    };
    for (int32_t v : read)
        if (v >= 0 && v < system.getVariableCount())
            if (const auto* at = dynamic_cast<const LocationVariable*>(system.getVariable(v)))
                bears[std::size_t(at->getProcess())] = 1;
    for (bool grew = true; grew;) {
        grew = false;
        for (int32_t p = 0; p < processes; ++p) {
            Use& use = uses[std::size_t(p)];
            if (!bears[std::size_t(p)]) {
                const bool shares = std::any_of(use.channels.begin(), use.channels.end(),
                                                [&](uint32_t c) { return channels.count(c) != 0; });
                if (!shares && !readsWritten(use))
                    continue;
                bears[std::size_t(p)] = 1;
            }
            const std::size_t before = read.size() + channels.size();
            read.insert(use.reads.begin(), use.reads.end());
            channels.insert(use.channels.begin(), use.channels.end());
            grew = grew || read.size() + channels.size() != before;
            use = Use();
        }
    }
    ClockSet unrelated;
    for (int32_t clock = 1; clock < system.getClockCount(); ++clock)
        if (clock != system.getTauClock() && askedClocks.count(clock) == 0)
            unrelated.insert(clock);
    for (int32_t clock : system.getClockIndices(read))
        unrelated.erase(clock);
    return unrelated;
}

} // namespace

BoundConstants::BoundConstants(const ExtrapolationInfo& bounds, AbstractJob& job, System* model, int32_t focus)
{
    query_.merge(bounds);
    const int32_t kind = job.getKind();
    if (!model || (kind != PropertyKind::SUP && kind != PropertyKind::INF))
        return;
    System& system = *model;
    sup_ = kind == PropertyKind::SUP;
    ClockSet asked;
    for (int32_t i = 1; i < job.getExpressionCount(); ++i) {
        auto* e = dynamic_cast<ClockSupExpr*>(job.getExpression(i).get());
        clocks_.push_back(e != nullptr);
        read_.emplace_back();
        if (e)
            for (int32_t clock : e->getClocks())
                if (clock > 0 && clock < system.getClockCount()) {
                    asked.insert(clock);
                    if (i - 1 == focus) {
                        queried_.insert(clock);
                        read_.back().insert(clock);
                    }
                }
    }
    // The query keeps every clock it asks for exact; the search only the
    // focus's, and those up to their constant.
    query_ = ExtrapolationInfo();
    query_.mergeExcept(bounds, asked);
    bounds_ = query_;
    if (queried_.empty())
        return;
    // The clocks start at the largest constant the model or the condition
    // compares them with, where most bounds lie.
    ExtrapolationInfo compared;
    system.accept(compared);
    const LocationTable& table = system.getLocationTable();
    for (int32_t n = 0, count = locationCount(table); n < count; ++n)
        compared.merge(locationAt(table, n).getExtrapolationInfo());
    job.getExpression(0)->accept(condition_);
    compared.merge(condition_);
    for (int32_t clock : queried_) {
        const int32_t own = extrapolation::largestBound(compared, uint32_t(clock));
        constant_ = std::max(constant_, own);
        own_.emplace_back(clock, std::max(own, 0));
    }
    for (int32_t clock = 1; clock < system.getClockCount(); ++clock)
        if (extrapolation::largestBound(compared, uint32_t(clock)) < ExtrapolationInfo::neverAbstracted)
            largest_ = std::max(largest_, extrapolation::largestBound(compared, uint32_t(clock)));
    // A clock nothing compares, or compares with small constants only, is
    // often bounded through the others: it is kept up to the largest
    // constant of the model, which depends on nothing else asked.
    constant_ = std::max(constant_, largest_);
    bounds_ = raised(false);
    unwritten_ = !system.getBeforeUpdate() && !system.getAfterUpdate();
    for (int32_t p = 0; unwritten_ && p < system.getProcessCount(); ++p)
        for (const EdgeRef& edge : system.getProcess(p)->getEdges())
            for (int32_t clock : system.getClockIndices(edge->getClockWrites()))
                unwritten_ = unwritten_ && queried_.count(clock) == 0;
    std::vector<ExpressionRef> answered;
    for (int32_t i = 1; i < job.getExpressionCount(); ++i)
        if (i - 1 == focus || !clocks_[std::size_t(i - 1)])
            answered.push_back(job.getExpression(i));
    unrelated_ = unrelatedClocks(system, *job.getExpression(0), answered, queried_);
}

ExtrapolationInfo BoundConstants::forgetting(ExtrapolationInfo bounds) const
{
    for (int32_t clock : unrelated_)
        bounds.forget(clock);
    return bounds;
}


ExtrapolationInfo BoundConstants::raised(bool graph) const
{
    ExtrapolationInfo info = query_;
    // Every constant the condition compares a clock with, the asked ones'
    // too, keeps its side of the abstraction exact.
    info.merge(condition_);
    // A sup reads the clock's upper bounds, which the lower/upper
    // abstraction keeps up to the clock's lower constant; an inf its lower
    // bounds, kept up to the upper constant. The other side adds zones
    // the answer does not need.
    for (const auto& [clock, own] : own_) {
        if (passed_ && !graph)
            continue;
        // The graph that proves growth by rounds needs no asked clock exact
        // beyond what the model compares it with, and each further
        // constant splits its zones.
        const int32_t constant = graph ? own : constant_;
        if (sup_ || graph)
            info.raiseLowerBound(clock, constant);
        if (!sup_ || graph)
            info.raiseUpperBound(clock, constant);
    }
    return info;
}

void BoundConstants::passedConstant()
{
    if (!sup_ || queried_.empty())
        return;
    passed_ = true;
    bounds_ = raised(false);
}

bool BoundConstants::growthUnproven(const BoundRecord* records, const std::vector<uint8_t>& unbounded) const
{
    // Every other bound is left to the exact queries that confirm it.
    for (std::size_t i = 0; sup_ && i < clocks_.size(); ++i) {
        const BoundRecord& r = records[i];
        if (clocks_[i] && !read_[i].empty() && r.seen && dbm::isInfinite(r.lower) &&
            !(i < unbounded.size() && unbounded[i]))
            return true;
    }
    return false;
}

bool BoundConstants::hidden(std::size_t i, const BoundRecord& record, bool proven, int32_t c) const
{
    if (i >= clocks_.size() || !clocks_[i] || read_[i].empty() || !record.seen)
        return false;
    // A sup below infinity lies below the constant, where the clock's upper
    // bounds are kept. A lower bound past the constant is widened to a
    // strict one at the constant.
    if (sup_)
        return dbm::isInfinite(record.lower) && !proven;
    const int32_t v = dbm::boundValue(record.upper);
    return v > c || (v == c && (record.upper & 1) == 0);
}

ExtrapolationInfo BoundConstants::exact(std::size_t i) const
{
    ExtrapolationInfo info = bounds_;
    for (int32_t clock : read_.at(i)) {
        info.raiseLowerBound(clock, ExtrapolationInfo::neverAbstracted);
        info.raiseUpperBound(clock, ExtrapolationInfo::neverAbstracted);
    }
    return info;
}

ExtrapolationInfo BoundConstants::widened(std::size_t i, int32_t c) const
{
    ExtrapolationInfo info = bounds_;
    for (int32_t clock : read_.at(i)) {
        if (sup_)
            info.raiseLowerBound(clock, c);
        else
            info.raiseUpperBound(clock, c);
    }
    return info;
}
