#include "verifier/checker/common/deadlock.h"

#include "dbm/scratch.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

// A sink that hands each element to a member function of its owner.
template <typename Owner, typename T, bool (Owner::*function)(T*)>
struct MemberCall
{
    Owner* owner;
    bool operator()(T* element) { return (owner->*function)(element); }
};

template <typename Owner, typename T, bool (Owner::*function)(T*)>
pipeline::Sink<T>* memberSink(Owner* owner)
{
    using Call = MemberCall<Owner, T, function>;
    return new pipeline::FunctionToSinkAdapter<Call, T>(Call{owner});
}

// Whether no edge of the transition has a clock constraint in its guard.
bool hasConstantGuards(Transition t)
{
    for (; *t; ++t) {
        const ExpressionRef& guard = (*t)->getGuard();
        if (guard && !guard->isConstant())
            return false;
    }
    return true;
}

SymbolicState* symbolicStateOf(PublicState* state, const char* who)
{
    SymbolicState* s = state->getSymbolicState();
    if (!s)
        throw Bug(std::string(who) + " is evaluated on symbolic states only");
    return s;
}

// The predicate follows the transitions of one state and keeps none of its
// successors, so no trace is recorded and no state is ever forgotten.
StageSetup predicateSetup(const SystemRef& system)
{
    return {system.get(), nullptr, Reduction::none};
}

} // namespace

void removeCovered(dbm::fed_t& remaining, const dbm::fed_t& enabled)
{
    // One transition often enables all that remains: the inclusion test
    // spares the subtraction the minimal form of what it subtracts.
    if (enabled.size() == 1 && remaining.includedInZone(enabled.front()))
        remaining.clear();
    else
        remaining.subtract(enabled);
}

DeadlockHelper::DeadlockHelper(FilterConfiguration* registry, const StageSetup& setup)
    : system_(&setup.requireSystem())
{
    pipeline::Filter<Successor, Successor>* successors = nullptr;
    // Each member joins the collection as soon as it exists, so that a
    // failure further on deletes what was made.
    StageSetup lent = setup;
    lent.lending = true;
    members.add(registry->create(transitions_, stages::TRANSITION_FILTER, lent));
    members.add(registry->create(successors, stages::SUCCESSOR_FILTER, setup));
    members.add(registry->create(copy_, stages::COPY_FILTER, setup));
    pipeline::Sink<Successor>* check =
        memberSink<DeadlockHelper, Successor, &DeadlockHelper::checkSuccessor>(this);
    members.add(check);
    pipeline::Sink<Successor>* collect =
        memberSink<DeadlockHelper, Successor, &DeadlockHelper::collectTransition>(this);
    members.add(collect);
    if (!transitions_ || !copy_)
        throw Bug("The deadlock predicate needs a transition and a copy stage");
    // Without priorities a transition is taken or not on its own, and each
    // can be computed as soon as it is put; with them the copy stage weighs
    // it against its siblings and must see them all first.
    alone_ = !system_->hasPriorities();

    transitions_->connect(collect);
    if (successors) {
        copy_->connect(successors);
        successors->connect(check);
    } else {
        copy_->connect(check);
    }
}

bool DeadlockHelper::collectTransition(Successor* successor)
{
    if (!successor->transition[0])
        return true;
    const Transition t = successor->state->DiscreteState::getSystem()->internTransition(successor->transition);
    (hasConstantGuards(t) ? constantGuards_ : clockGuards_).push_back(t);
    collected_.push_back(t);
    return true;
}

bool DeadlockHelper::checkSuccessor(Successor* successor)
{
    // The copy stage ends each batch with a null successor. Once the output
    // refused a part, the parts still in the batch are not wanted.
    if (!successor || stop_)
        return true;
    SymbolicState* state = successor->state.get();
    if (probing_) {
        // The invariants only narrow the zone: they kept it whole when the
        // zone before lies inside what they left.
        const dbm::fed_t before = state->getZone();
        probeKept_ = system_->checkInvariants(state) && before.includedIn(state->getZone());
        return true;
    }
    // A target invariant that fails after the updates: the transition cannot
    // be taken from this part.
    if (!system_->checkInvariants(state))
        return true;
    dbm::fed_t& zone = state->getZone();
    system_->stepBack(*current_, successor->transition, zone, successor->condition.get(), -1,
                      nullptr);
    if (!current_->inUrgentLocation(-1) && !current_->hasEnabledUrgentSync(-1, nullptr)) {
        bool stopped = false;
        if (system_->hasStopWatches()) {
            // Stopped set and rated set, one bit per clock each.
            dbm::scratch_t<uint32_t, 16> rates(2 * std::size_t(system_->getClockRateWords()));
            if (system_->evaluateClockRates(current_, rates.get())) {
                zone.pastWithStopped(rates.get());
                stopped = true;
            }
        }
        if (!stopped)
            zone.past();
    }
    if (!next->put(&zone))
        stop_ = true;
    return true;
}

void DeadlockHelper::collect(SymbolicState* state)
{
    constantGuards_.clear();
    clockGuards_.clear();
    collected_.clear();
    transitions_->put(state);
}

bool DeadlockHelper::firstTakenEverywhere(SymbolicState* state)
{
    if (!alone_ || constantGuards_.empty())
        return false;
    stop_ = false;
    probing_ = true;
    probeKept_ = false;
    try {
        Successor successor{PooledState::lend(state), constantGuards_.back(), {}};
        copy_->put(&successor);
        Successor end{PooledState(state->clone()), emptyTransition(), {}};
        copy_->put(&end);
    } catch (...) {
        probing_ = false;
        throw;
    }
    probing_ = false;
    return probeKept_;
}

bool DeadlockHelper::put(SymbolicState* state)
{
    collect(state);
    return putCollected(state);
}

bool DeadlockHelper::putCollected(SymbolicState* state)
{
    stop_ = false;
    const std::size_t count = constantGuards_.size() + clockGuards_.size();
    if (count == 0)
        return true;

    current_ = state;
    for (std::size_t i = 0; i < count; ++i) {
        // Constant guards newest first, then the others in order.
        const Transition t = i < constantGuards_.size()
                                 ? constantGuards_[constantGuards_.size() - 1 - i]
                                 : clockGuards_[i - constantGuards_.size()];
        Successor successor{PooledState::lend(state), t, {}};
        copy_->put(&successor);
        // A batch of one: the part of the first transition that covers
        // what is asked about is the last one computed.
        if (alone_ || i + 1 == count || stop_) {
            // The copy stage hands out the transition it holds with this
            // copy, then ends the batch.
            Successor end{PooledState(state->clone()), emptyTransition(), {}};
            copy_->put(&end);
            if (stop_ || i + 1 == count)
                return !stop_;
        }
    }
    return true;
}

DeadlockExpr::DeadlockExpr(FilterConfiguration* registry, const SystemRef& system)
    : Expression(false), registry_(registry),
      helper_(new DeadlockHelper(registry, predicateSetup(system))),
      system_(system), remaining_(1)
{
    members_.add(helper_);
    pipeline::Sink<dbm::fed_t>* sink =
        memberSink<DeadlockExpr, dbm::fed_t, &DeadlockExpr::removeEnabled>(this);
    members_.add(sink);
    helper_->connect(sink);
    members_.start();
}

DeadlockExpr::~DeadlockExpr() { members_.finish(); }

ExpressionRef DeadlockExpr::negate() { return ExpressionRef(new NotDeadlockExpr(registry_, system_)); }

void DeadlockExpr::normalise() { throw Bug("DeadlockExpr::normalise() is not implemented"); }

bool DeadlockExpr::removeEnabled(dbm::fed_t* enabled)
{
    removeCovered(remaining_, *enabled);
    return !remaining_.isEmpty();
}

int32_t DeadlockExpr::evaluate(PublicState* state)
{
    SymbolicState* s = symbolicStateOf(state, "DeadlockExpr");
    remaining_ = s->getZone();
    try {
        helper_->put(s);
    } catch (...) {
        remaining_ = nothing_;
        throw;
    }
    // The zone takes the remaining part (moving swaps the headers); the old
    // zone leaves with the reset.
    s->getZone() = std::move(remaining_);
    remaining_.reset(1);
    return s->getZone().isEmpty() ? 0 : 1;
}

NotDeadlockExpr::NotDeadlockExpr(FilterConfiguration* registry, const SystemRef& system)
    : Expression(false), registry_(registry),
      helper_(new DeadlockHelper(registry, predicateSetup(system))),
      system_(system), enabled_(1)
{
    members_.add(helper_);
    pipeline::Sink<dbm::fed_t>* sink =
        memberSink<NotDeadlockExpr, dbm::fed_t, &NotDeadlockExpr::addEnabled>(this);
    members_.add(sink);
    helper_->connect(sink);
    members_.start();
}

NotDeadlockExpr::~NotDeadlockExpr() { members_.finish(); }

ExpressionRef NotDeadlockExpr::negate() { return ExpressionRef(new DeadlockExpr(registry_, system_)); }

void NotDeadlockExpr::normalise() { throw Bug("NotDeadlockExpr::normalise() is not implemented"); }

bool NotDeadlockExpr::addEnabled(dbm::fed_t* enabled)
{
    enabled_.uniteWith(*enabled);
    return true;
}

int32_t NotDeadlockExpr::evaluate(PublicState* state)
{
    SymbolicState* s = symbolicStateOf(state, "NotDeadlockExpr");
    // Of the zone's dimension, so that the union and the intersection below
    // meet federations of one dimension.
    enabled_.reset(s->getZone().dimension());
    try {
        helper_->put(s);
    } catch (...) {
        enabled_ = nothing_;
        throw;
    }
    s->getZone().intersectWith(enabled_);
    enabled_.clear();
    return s->getZone().isEmpty() ? 0 : 1;
}
