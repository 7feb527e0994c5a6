#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/exceptions.h"
#include "dbm/fed.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/state_decorators.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

SymbolicState* System::createInitialState(const char* mask)
{
    PooledState state(SymbolicState::allocate(this));
    std::fill_n(state->getVariables(), state->getVariableVector().getCount(), 0);
    std::fill_n(state->getMetaVariables(), state->getMetaVector().getCount(), 0);
    for (int32_t p = 0; p < getProcessCount(); ++p)
        state->setLocation(p, getProcess(p)->getInitialLocation());
    dbm::fed_t& zone = state->getZone();
    // Zones are moved and assigned freely, so a pooled state's zone
    // need not have the system's clocks.
    if (zone.dimension() != uint32_t(getClockCount()))
        zone.reset(uint32_t(getClockCount()));
    zone.setOrigin();
    for (int32_t index : printedVariables_) {
        const VariableHandle v = variable(index);
        v.setValue(state.get(), v.getInitialValue());
    }
    if (checkInvariants(state.get(), mask))
        return state.release();
    throw InitialStateUndefinedException();
}

bool System::selected(int32_t process, int32_t group, const char* mask) const
{
    if (mask != nullptr)
        return mask[process] != 0;
    return group < 0 || getProcess(process)->getGroup() == group;
}

bool System::checkInvariants(PublicState* state, const char* mask)
{
    for (int32_t p = 0; p < getProcessCount(); ++p) {
        if (mask != nullptr && mask[p] == 0)
            continue;
        const ExpressionRef& invariant = state->getLocation(p)->getInvariant();
        if (invariant && invariant->evaluate(state) == 0)
            return false;
    }
    return true;
}

bool System::checkSelectedInvariants(PublicState* state, int32_t group, const char* mask)
{
    for (int32_t p = 0; p < getProcessCount(); ++p) {
        if (mask != nullptr ? mask[p] != 1 : getProcess(p)->getGroup() != group)
            continue;
        const ExpressionRef& invariant = state->getLocation(p)->getInvariant();
        if (invariant && invariant->evaluate(state) == 0)
            return false;
    }
    return true;
}

namespace {

bool hasBit(const uint32_t* set, int32_t k) { return (set[k / 32] >> (k % 32)) & 1u; }
void setBit(uint32_t* set, int32_t k) { set[k / 32] |= 1u << (k % 32); }

// The rate as the message shows it. A plain conversion is undefined for a
// value that is not a number or lies outside the integers, so those show as
// 0 and as the nearest end of the range.
int32_t shownRate(double rate)
{
    if (std::isnan(rate))
        return 0;
    if (rate >= double(INT32_MAX))
        return INT32_MAX;
    if (rate <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(rate);
}

} // namespace

bool System::evaluateClockRates(PublicState* state, uint32_t* result)
{
    // Cleared even when no location has a rate, so that a caller never reads
    // the stopped set of an earlier call.
    const int32_t words = getClockRateWords();
    std::fill_n(result, 2 * std::size_t(words), 0u);
    uint32_t* stopped = result;
    uint32_t* rated = result + words;
    bool anyStopped = false;
    for (int32_t p = 0; p < getProcessCount(); ++p) {
        const Location* location = state->getLocation(p);
        for (const ClockRate& entry : location->getClockRates()) {
            const int32_t k = entry.clock->evaluate(state);
            entry.rate->evaluate(state);
            const double rate = state->doubleResult;
            if (k < 0 || k >= getClockCount())
                throw Bug("Clock rate of a clock the system does not have");
            const char* process = getProcess(p)->getName().c_str();
            const char* name = location->getName().c_str();
            const std::string clock = getVariable(clocks_[std::size_t(k)])->getName();
            if (rate == 0.0) {
                anyStopped = true;
                if (hasBit(rated, k) && !hasBit(stopped, k))
                    throw RuntimeException("[%s.%s] Conflicting %s'==0", process, name,
                                           clock.c_str());
                setBit(stopped, k);
                setBit(rated, k);
            } else if (rate == 1.0) {
                if (hasBit(rated, k) && hasBit(stopped, k))
                    throw RuntimeException("[%s.%s] Conflicting %s'==1", process, name,
                                           clock.c_str());
                setBit(rated, k);
            } else {
                throw RuntimeException("[%s.%s:%s] Clock rate(%d) must be 0 or 1.", process, name,
                                       clock.c_str(), shownRate(rate));
            }
        }
    }
    return anyStopped;
}

void System::evaluateUpdates(PublicState* state, Transition transition)
{
    if (beforeUpdate_)
        beforeUpdate_->evaluate(state);
    for (int32_t k = 0; transition[k] != nullptr; ++k) {
        const ExpressionRef& assignment = transition[k]->getAssignment();
        if (assignment)
            assignment->evaluate(state);
    }
    if (afterUpdate_)
        afterUpdate_->evaluate(state);
}

void System::applyUpdates(PublicState* state, Transition transition)
{
    if (!modest_) {
        evaluateUpdates(state, transition);
        return;
    }
    if (!modestBuffer_ || modestCells_ < integerCells_) {
        modestBuffer_.reset(new int32_t[std::size_t(integerCells_)]);
        modestCells_ = integerCells_;
    }
    ModestState modest(state, modestBuffer_.get(), integerCells_);
    evaluateUpdates(&modest, transition);
    modest.commit();
}

namespace {

// Lends the system's step-back vectors to a recorder and takes them back,
// emptied but with their memory, however the step ends.
class BorrowedVectors
{
public:
    BorrowedVectors(StepBackRecorder& recorder, std::vector<dbm::difference_t>& constraints,
                    std::vector<StepBackRecorder::Reset>& resets)
        : recorder_(recorder), constraints_(constraints), resets_(resets)
    {
        constraints_.clear();
        resets_.clear();
        recorder_.getConstraints().swap(constraints_);
        recorder_.getResets().swap(resets_);
    }
    ~BorrowedVectors()
    {
        recorder_.getConstraints().swap(constraints_);
        recorder_.getResets().swap(resets_);
    }
    BorrowedVectors(const BorrowedVectors&) = delete;
    BorrowedVectors& operator=(const BorrowedVectors&) = delete;

private:
    StepBackRecorder& recorder_;
    std::vector<dbm::difference_t>& constraints_;
    std::vector<StepBackRecorder::Reset>& resets_;
};

// Narrows the zone to where the condition holds in the state's discrete
// part. The state lends its zone slot for the evaluation: moving swaps the
// headers, so the state's own zone is back however the evaluation ends.
void restrictInState(SymbolicState& state, Expression& condition, dbm::fed_t& zone)
{
    dbm::fed_t& own = state.getZone();
    struct SwapBack
    {
        dbm::fed_t& zone;
        dbm::fed_t& own;
        ~SwapBack() { zone = std::move(own); }
    } swapBack{zone, own};
    own = std::move(zone);
    if (condition.evaluate(&state) == 0)
        own.clear();
}

} // namespace

void System::stepBack(DiscreteState& source, Transition transition, dbm::fed_t& zone,
                      Expression* extra, int32_t group, const char* mask)
{
    const int32_t variables = source.getVariableVector().getCount();
    const std::size_t cells = std::size_t(variables) + std::size_t(source.getMetaVector().getCount());
    std::vector<int32_t>& scratch = stepBackScratch_.cells;
    if (scratch.size() < cells)
        scratch.resize(cells);
    StepBackRecorder recorder(source, scratch.data(), scratch.data() + variables);
    BorrowedVectors borrowed(recorder, stepBackScratch_.constraints, stepBackScratch_.resets);

    for (int32_t p = 0; p < source.getProcessCount(); ++p) {
        const ExpressionRef& invariant = source.getLocation(p)->getInvariant();
        if (invariant && selected(p, group, mask))
            invariant->evaluate(&recorder);
    }
    // The recorder keeps one conjunction: of a disjunction it would keep the
    // first disjunct alone. On a symbolic source the extra condition narrows
    // the zone itself instead, below.
    SymbolicState* symbolic = extra != nullptr ? source.getSymbolicState() : nullptr;
    if (extra != nullptr && symbolic == nullptr)
        extra->evaluate(&recorder);
    for (int32_t k = 0; transition[k] != nullptr; ++k)
        transition[k]->evaluateGuard(&recorder);
    applyUpdates(&recorder, transition);

    const std::vector<StepBackRecorder::Reset>& resets = recorder.getResets();
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) {
        const uint32_t clock = uint32_t(it->clock);
        if (it->value >= 0) {
            zone.restrictClockValue(clock, it->value);
        } else {
            const uint32_t other = uint32_t(-int64_t(it->value));
            const int32_t d = it->offset;
            if (other == clock) {
                // A shift: the clock was d less, and never negative.
                const dbm::difference_t atLeast = {0, clock, dbm::makeBound(-d, false)};
                zone.restrictAll(&atLeast, 1);
                zone.updateClock(clock, clock, -d);
                continue;
            }
            // Right after the copy the clock was the other one plus d.
            const dbm::difference_t equal[2] = {{clock, other, dbm::makeBound(d, false)},
                                                {other, clock, dbm::makeBound(-d, false)}};
            zone.restrictAll(equal, 2);
        }
        zone.unconstrainClock(clock);
    }
    const std::vector<dbm::difference_t>& constraints = recorder.getConstraints();
    if (!constraints.empty())
        zone.restrictAll(constraints.data(), uint32_t(constraints.size()));
    if (symbolic != nullptr && !zone.isEmpty())
        restrictInState(*symbolic, *extra, zone);
}
