#include "verifier/smc/concrete_delay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/exceptions.h"
#include "verifier/system/channel.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"

namespace {

// Tolerance on non-strict bounds, for the rounding of sums of delays.
constexpr double epsilon = 1e-14;
// Moves the time of a strict bound off the bound, so that it holds there.
constexpr double strictShift = 1e-9;
constexpr double infinity = std::numeric_limits<double>::infinity();
// Clock values this close to an integer are taken as that integer.
constexpr double clockSnap = 1e-10;
// Below this an exponential rate would make the delay overflow.
constexpr double smallestRate = 0x1p-52;
// Past the time bound by this much, so that a bound test on the clock sees
// it exceeded.
constexpr double boundOvershoot = 0.1;

bool isInfinite(double value) { return value > DBL_MAX; }

int32_t syncValue(Edge& edge, PublicState* state)
{
    Expression* sync = edge.getSync().get();
    return sync ? sync->evaluate(state) : 0;
}

bool isUrgentChannel(const System& system, int32_t sync)
{
    return sync > 0 && system.getChannels().get(sync).urgent;
}

} // namespace

// --------------------------------------------------------- constraint timing

bool CSDecorator::constrain(const dbm::difference_t* constraints, uint32_t n)
{
    ConcreteState& state = *inner_->getConcreteState();
    const double* v = state.getClockValues()->values;
    bool verdict = true;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = constraints[k].i;
        const uint32_t j = constraints[k].j;
        const bool strict = dbm::isStrict(constraints[k].bound);
        const double c = dbm::boundValue(constraints[k].bound);
        if (i != 0 && j != 0) {
            // x_i - x_j below c.
            const double d = v[i] - v[j];
            const double slope = rates_[i] - rates_[j];
            const double m = slope != 0.0 ? (c - d) / slope : 0.0;
            if (strict ? d >= c : d > c) {
                verdict = false;
                if (slope != 0.0 && m > 0.0)
                    earliest = std::max(earliest, m);
            } else if (slope != 0.0 && m > 0.0) {
                latest = std::min(latest, m);
            }
            continue;
        }
        // A lower bound x >= b is turned into an upper bound of -x, so that
        // the same code times both: -x <= -b, running at rate -r.
        const bool lower = i == 0;
        const uint32_t clock = lower ? j : i;
        const double x = lower ? -v[clock] : v[clock];
        const double e = lower ? -rates_[clock] : rates_[clock];
        if (e >= 0.0 && (strict ? x >= c : x > c + epsilon)) {
            verdict = false; // violated, and time only makes it worse
        } else if (e > 0.0 && !strict && x >= c - epsilon) {
            boundary = true; // on the bound, leaving it at once
        } else if (e != 0.0) {
            const double t0 = (c - x) / e;
            if (t0 >= -epsilon) {
                double t = t0;
                if (t < 0.0) {
                    boundary = true;
                    t = 0.0;
                }
                if (e < 0.0) {
                    // Violated until t. On a strict bound the state holds
                    // it only once strictly past it.
                    if (strict ? t0 >= 0.0 : t > epsilon)
                        verdict = false;
                    earliest = std::max(earliest, strict ? t + strictShift : t);
                } else if (t < latest) {
                    latest = strict ? t - strictShift : t;
                    if (latest < 0.0)
                        verdict = false;
                }
            }
        } else if (x > c) {
            verdict = false;
        }
    }
    return verdict;
}

int32_t CSDecorator::evaluateTimed(Expression& condition)
{
    const Expression::Connective connective = condition.getConnective();
    if (connective == Expression::Connective::both) {
        AndExpr& both = static_cast<AndExpr&>(condition);
        if (evaluateTimed(*both.getLeft()) == 0)
            return 0;
        return evaluateTimed(*both.getRight()) != 0 ? 1 : 0;
    }
    if (connective != Expression::Connective::either)
        return condition.evaluate(this);
    OrExpr& either = static_cast<OrExpr&>(condition);
    // The plain evaluation's order: an operand without clocks first.
    Expression* first = either.getLeft().get();
    Expression* second = either.getRight().get();
    if (!first->isTrivial() && second->isTrivial())
        std::swap(first, second);
    const double before = earliest;
    earliest = -1.0;
    if (evaluateTimed(*first) != 0) {
        earliest = std::max(before, earliest);
        return 1;
    }
    const double firstEarliest = earliest;
    earliest = -1.0;
    if (evaluateTimed(*second) != 0) {
        earliest = std::max(before, earliest);
        return 1;
    }
    // An operand that left earliest unset never holds while time passes.
    const double a = firstEarliest < 0.0 ? infinity : firstEarliest;
    const double b = earliest < 0.0 ? infinity : earliest;
    const double sooner = std::min(a, b);
    earliest = isInfinite(sooner) ? before : std::max(before, sooner);
    return 0;
}

// ------------------------------------------------------------------- stage

ConcreteDelay::ConcreteDelay(System& system, const RunSettings& settings, base::SeedSequence& seeds)
    : SimuError(system, settings.result), coverage_(settings.coverage), random_(seeds),
      deltaTime_(settings.deltaTime), processCount_(system.getProcessCount())
{
    const std::size_t n = std::size_t(processCount_);
    candidateValid_.reset(new uint8_t[n]());
    candidate_.reset(new double[n]());
    mustMove_.reset(new int32_t[n]);
    ties_.reset(new int32_t[n]);
    sizeRates(system.getClockCount() + 1);
}

ConcreteDelay::~ConcreteDelay() = default;

void ConcreteDelay::reset()
{
    std::fill_n(candidateValid_.get(), processCount_, uint8_t(0));
}

void ConcreteDelay::sizeRates(int32_t clocks)
{
    // A run's state may keep its global-time clock past the system's.
    if (clocks > rateRoom_) {
        rates_.reset(new double[std::size_t(clocks)]);
        rateRoom_ = clocks;
    }
}

bool ConcreteDelay::computeRates(ConcreteState& state)
{
    const int32_t clocks = state.getClockValues()->count;
    sizeRates(clocks);
    std::fill_n(rates_.get(), clocks, 1.0);
    bool varying = false;
    for (int32_t p = 0; p < processCount_; ++p) {
        for (const ClockRate& entry : state.getLocation(p)->getClockRates()) {
            const int32_t clock = entry.clock->evaluate(&state);
            if (clock <= 0 || clock >= clocks)
                throw Bug("Clock rate of a clock the state does not have");
            entry.rate->evaluate(&state);
            rates_[clock] = state.doubleResult;
            varying |= entry.flag;
        }
    }
    return varying;
}

bool ConcreteDelay::forbidsDelay(ConcreteState& state, int32_t process)
{
    Location* location = state.getLocation(process);
    if (location->isUrgent())
        return true;
    for (const EdgeRef& edge : location->getUrgentHandshakeEdges())
        if (edge->evaluateIntegerGuard(&state) && syncValue(*edge, &state) > 0)
            return true;
    for (const EdgeRef& edge : location->getUrgentBroadcastEdges())
        if (edge->evaluateIntegerGuard(&state) && syncValue(*edge, &state) > 0)
            return true;
    return false;
}

bool ConcreteDelay::canMoveAlone(ConcreteState& state, int32_t process)
{
    for (const EdgeRef& edge : system_->getProcess(process)->getOutgoingEdges(
             state.getLocation(process)->getTemplateNumber()))
        if (edge->evaluateIntegerGuard(&state) && syncValue(*edge, &state) >= 0)
            return true;
    return false;
}

bool ConcreteDelay::sendsToCommitted(ConcreteState& state, int32_t process)
{
    for (const EdgeRef& send : system_->getProcess(process)->getOutgoingEdges(
             state.getLocation(process)->getTemplateNumber())) {
        if (!send->evaluateIntegerGuard(&state))
            continue;
        const int32_t channel = syncValue(*send, &state);
        if (channel <= 0)
            continue;
        for (int32_t q = 0; q < processCount_; ++q) {
            Location* location = state.getLocation(q);
            if (q == process || !location->isCommitted())
                continue;
            for (const EdgeRef& receive :
                 system_->getProcess(q)->getOutgoingEdges(location->getTemplateNumber()))
                if (receive->evaluateIntegerGuard(&state) &&
                    syncValue(*receive, &state) == -channel)
                    return true;
        }
    }
    return false;
}

int32_t ConcreteDelay::listFreeMovers(ConcreteState& state, bool committed)
{
    int32_t count = 0;
    for (int32_t p = 0; p < processCount_; ++p) {
        // In a committed state the committed processes that can move were
        // listed already; another may move only to take one of them along.
        const bool moves = committed
                               ? !state.getLocation(p)->isCommitted() && sendsToCommitted(state, p)
                               : canMoveAlone(state, p);
        if (moves)
            mustMove_[count++] = p;
    }
    return count;
}

int32_t ConcreteDelay::boundClockIndex(ConcreteState& state)
{
    const ClockValues& clocks = *state.getClockValues();
    const int32_t k = boundClock_ ? boundClock_->evaluate(&state) : clocks.count - 1;
    if (k <= 0 || k >= clocks.count)
        throw Bug("Time bound on a clock the state does not have");
    return k;
}

bool ConcreteDelay::onTimeBound(ConcreteState& state)
{
    return pastBound_ &&
           state.getClockValues()->values[boundClockIndex(state)] >= double(timeBound_);
}

double ConcreteDelay::delayToTimeBound(ConcreteState& state)
{
    const ClockValues& clocks = *state.getClockValues();
    const int32_t k = boundClockIndex(state);
    const double r = rates_[k];
    if (r <= 1e-12)
        return infinity;
    return std::max(0.0, (double(timeBound_) - clocks.values[k]) / r);
}

int32_t ConcreteDelay::lockedWithoutEdges(ConcreteState& state)
{
    CSDecorator decorator(&state, rates_.get());
    for (int32_t p = 0; p < processCount_; ++p) {
        Location* location = state.getLocation(p);
        if (!system_->getProcess(p)->getOutgoingEdges(location->getTemplateNumber()).empty())
            continue;
        decorator.clear();
        const bool holds = decorator.evaluateTimed(*location->getInvariant()) != 0;
        if (!holds || decorator.boundary || decorator.latest <= strictShift)
            return p;
    }
    return -1;
}

double ConcreteDelay::delayPastTimeBound(ConcreteState& state)
{
    const ClockValues& clocks = *state.getClockValues();
    const int32_t k = boundClockIndex(state);
    const double r = rates_[k];
    if (r <= 1e-12 && r >= -1e-12)
        return infinity;
    const double delay = (timeBound_ + boundOvershoot - clocks.values[k]) / r;
    return delay < 0.0 ? 1.0 : delay;
}

double ConcreteDelay::exponentialDelay(ConcreteState& state, int32_t process)
{
    Location* location = state.getLocation(process);
    Expression* rate = location->getExponentialRate().get();
    double value = 0.0;
    if (rate) {
        rate->evaluate(&state);
        value = state.doubleResult;
    }
    if (!(value > smallestRate))
        throw SystemException("Location %s.%s has unbounded delay but no positive rate.",
                              system_->getProcess(process)->getName().c_str(),
                              location->getName().c_str());
    return random_.exponential(value);
}

double ConcreteDelay::drawCandidate(ConcreteState& state, int32_t process,
                                    CSDecorator& decorator, double upper)
{
    Location* location = state.getLocation(process);
    double enabled = infinity;
    for (const EdgeRef& edge :
         system_->getProcess(process)->getOutgoingEdges(location->getTemplateNumber())) {
        decorator.clear();
        if (!edge->evaluateIntegerGuard(&decorator))
            continue;
        const int32_t sync = syncValue(*edge, &state);
        if (sync < 0)
            continue; // receiving: taken only along with a sender
        if (decorator.evaluateTimed(*edge->getGuard()) != 0) {
            enabled = 0.0;
            if (isUrgentChannel(*system_, sync))
                upper = std::min(upper, 0.0);
            break;
        }
        const double when = decorator.earliest;
        if (when > 0.0 && !decorator.boundary && when < enabled) {
            enabled = when;
            if (isUrgentChannel(*system_, sync))
                upper = std::min(upper, when);
        }
    }
    if (!isInfinite(enabled)) {
        if (isInfinite(upper))
            return enabled + exponentialDelay(state, process);
        if (upper == enabled)
            return enabled;
        if (upper > enabled)
            return random_.uniformReal(enabled, upper);
        return infinity;
    }
    // A process that waits for a sender, or for what another process may
    // change, is not time-locked on its own account, nor is one in a
    // location without edges: the run may end, or another process reset
    // the clock, before its invariant ends the time that may pass. Whether
    // time stops there is a question for the whole network, which the
    // step answers once the run is there.
    return infinity;
}

bool ConcreteDelay::put(ConcreteState* statePointer)
{
    ConcreteState& state = *statePointer;
    const bool committed = state.inCommittedLocation();
    const bool varying = computeRates(state);
    const bool stepped = varying || realFunctions_;
    const bool remember = !system_->hasGlobalStateDeclarations();
    if (stepped && remember)
        reset();
    double limit = stepped ? deltaTime_ : infinity;
    int32_t mustMoveCount = 0;
    int32_t tieCount = 0;
    bool urgent = false;
    double smallestUpper = infinity;
    // The soonest a process moves on its own, beyond the step limit too.
    double soonest = infinity;
    CSDecorator decorator(&state, rates_.get());

    for (int32_t p = 0; p < processCount_; ++p) {
        Location* location = state.getLocation(p);
        if (location->isUrgent())
            urgent = true;
        // A process that keeps time from passing is listed to move only
        // when it can; one that cannot leaves the move to the others.
        if (committed) {
            if (location->isCommitted() && canMoveAlone(state, p))
                mustMove_[mustMoveCount++] = p;
            urgent = true;
            continue;
        }
        if (forbidsDelay(state, p)) {
            if (canMoveAlone(state, p))
                mustMove_[mustMoveCount++] = p;
            urgent = true;
            continue;
        }
        decorator.clear();
        Expression& invariant = *location->getInvariant();
        if (decorator.evaluateTimed(invariant) == 0) {
            if (invariant.evaluate(&state) == 0)
                throw Bug("State does not satisfy invariant");
            // Within the shift that keeps a strict bound strict: the
            // invariant holds, but no time is left.
            decorator.boundary = true;
        }
        if (decorator.boundary) {
            if (canMoveAlone(state, p))
                mustMove_[mustMoveCount++] = p;
            urgent = true;
            continue;
        }
        if (urgent)
            continue;
        // Every bounded invariant counts, also that of a process whose
        // remembered delay is used: time cannot pass beyond it.
        const double upper = decorator.latest;
        smallestUpper = std::min(smallestUpper, upper);
        double candidate;
        if (remember && candidateValid_[p]) {
            candidate = candidate_[p];
        } else {
            candidate = drawCandidate(state, p, decorator, upper);
            candidateValid_[p] = !stepped;
            candidate_[p] = candidate;
        }
        soonest = std::min(soonest, candidate);
        if (candidate < limit) {
            limit = candidate;
            ties_[0] = p;
            tieCount = 1;
        } else if (candidate == limit) {
            ties_[tieCount++] = p;
        }
    }

    // No process moves before some invariant ends the delay: a process
    // whose edges are enabled only past its invariant offers no delay at
    // all, one that waits for a sender offers none of its own, and one
    // that waits longer than another's invariant allows is too late. Time
    // runs up to that invariant's bound, where the next step finds who can
    // move there, or that nobody can: only that is a time-lock, and only
    // when the run has not passed its bound by then. A remembered delay
    // may exceed the invariant by the rounding of the clocks it was
    // counted against.
    bool untilLimit = false;
    if (!urgent && limit > smallestUpper + clockSnap) {
        if (smallestUpper > strictShift) {
            limit = smallestUpper;
            tieCount = 0;
            untilLimit = true;
        } else {
            urgent = true; // at the bound already
        }
    }

    if (urgent) {
        if (mustMoveCount == 0)
            mustMoveCount = listFreeMovers(state, committed);
        // On its bound the run needs no more time: it is complete there.
        const bool onBound = onTimeBound(state);
        if (mustMoveCount == 0) {
            if (onBound) {
                if (stuck_)
                    *stuck_ = true;
                return true;
            }
            reportTimeLock(state, lockedWithoutEdges(state));
            return false;
        }
        ConcreteSuccessor successor{
            &state, mustMove_[random_.uniformInt(uint32_t(mustMoveCount - 1))], true,
            onBound ? BoundPlace::on : BoundPlace::within};
        return next->put(&successor);
    }

    bool atBound = false;
    if (pastBound_ == PastBound::onBound) {
        // Nothing after the bound is part of the run: not the move drawn
        // beyond it, nor the time-lock of an invariant's bound beyond it.
        const double toBound = delayToTimeBound(state);
        if (limit > toBound) {
            limit = toBound;
            tieCount = 0;
            atBound = true;
        }
    } else if (pastBound_ == PastBound::justPast && (isInfinite(limit) || untilLimit)) {
        // A run drawn up to its bound ends just past it, also when time
        // would run on to an invariant's bound beyond.
        const double past = delayPastTimeBound(state);
        if (isInfinite(limit) || past < limit)
            limit = past;
    }

    // Bounded in steps, a run that nobody will move on is over: no time
    // passes after its last move. Small steps of time change nothing of
    // that while the rates stay as they are.
    const bool over = stepBounded_ && isInfinite(soonest) && isInfinite(smallestUpper) &&
                      !untilLimit && !varying;
    if (over) {
        limit = infinity;
        tieCount = 0;
    }
    bool cut = false;
    if (predicate_ && !over) {
        decorator.clear();
        decorator.evaluateTimed(*predicate_);
        if (decorator.earliest > 0.0 && decorator.earliest <= limit) {
            limit = decorator.earliest;
            cut = true;
        }
    }
    if (stopCondition_) {
        decorator.clear();
        decorator.evaluateTimed(*stopCondition_);
        bool stop;
        if (!over && decorator.earliest > 0.0 && decorator.earliest <= limit) {
            limit = decorator.earliest;
            stop = true;
        } else {
            stop = stopCondition_->evaluate(&state) != 0;
        }
        if (stopped_)
            *stopped_ = stop;
        cut = cut || stop;
    }

    if (pastBound_ == PastBound::onBoundAfterDraws && !isInfinite(limit)) {
        // Past the bound when the advanced clock would be, snapped to the
        // whole-number bound as advance snaps it: what the checker's bound
        // test would see.
        const ClockValues& clocks = *state.getClockValues();
        const int32_t k = boundClock_ ? boundClockIndex(state) : clocks.count - 1;
        if (clocks.values[k] + rates_[k] * limit - double(timeBound_) >= clockSnap) {
            advance(state, std::min(limit, delayToTimeBound(state)), rates_.get());
            checkInvariants(state);
            if (stuck_)
                *stuck_ = true;
            if (cut)
                return true;
            ConcreteSuccessor successor{
                &state, tieCount == 0 ? -1 : ties_[random_.uniformInt(uint32_t(tieCount - 1))],
                false, BoundPlace::past};
            return next->put(&successor);
        }
    }

    advance(state, limit, rates_.get());
    checkInvariants(state);
    if (cut) {
        if (!query_)
            throw Bug("Delay cut short without a query stage");
        return query_->put(&state);
    }
    if ((isInfinite(limit) || atBound) && stuck_)
        *stuck_ = true;
    ConcreteSuccessor successor{
        &state, tieCount == 0 ? -1 : ties_[random_.uniformInt(uint32_t(tieCount - 1))], false};
    return next->put(&successor);
}

void ConcreteDelay::advance(ConcreteState& state, double delay, const double* rates)
{
    if (delaySink_)
        *delaySink_ = delay;
    // Running for ever would leave infinite or undefined clock values
    // behind; the caller marks the run stuck instead.
    if (isInfinite(delay))
        return;
    ClockValues& clocks = *state.getClockValues();
    for (int32_t k = 1; k < clocks.count; ++k)
        clocks.values[k] = snappedClockValue(clocks.values[k] + rates[k] * delay);
    for (int32_t p = 0; p < processCount_; ++p)
        candidate_[p] -= delay;
    if (coverage_) {
        for (int32_t p = 0; p < processCount_; ++p) {
            Location* location = state.getLocation(p);
            location->setTimeSpent(location->getTimeSpent() + delay);
        }
    }
}

void ConcreteDelay::checkInvariants(ConcreteState& state)
{
    for (int32_t p = 0; p < processCount_; ++p)
        if (state.getLocation(p)->getInvariant()->evaluate(&state) == 0)
            throw Bug("Successor state does not satisfy invariant");
}
