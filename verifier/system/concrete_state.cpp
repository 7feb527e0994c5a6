/*
 * Keeps one double per clock behind the discrete state and tests or assigns clocks there. An
 * initial state is built in steps: zeroed clocks, initial variable values, initial locations, and
 * last the invariant check. Constraints arrive as pairs of clock indices with an encoded bound and
 * are decided by comparing values, without changing the state. The delay test combines the
 * urgent-location and urgent-synchronisation checks for the same selection of processes.
 */
#include "verifier/system/concrete_state.h"

#include <algorithm>
#include <cstring>

#include "verifier/system/exceptions.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace {

int32_t clockCount(const System* system, ConcreteState::GlobalTime time)
{
    return system->getClockCount() + (time == ConcreteState::GlobalTime::kept ? 1 : 0);
}

} // namespace

// The clock values share the discrete state's block.
ConcreteState::ConcreteState(System* system, GlobalTime time)
    : DiscreteState(system, sizeof(double) * std::size_t(clockCount(system, time))),
      clockValues_{static_cast<double*>(tail()), clockCount(system, time)}
{
    std::fill_n(clockValues_.values, clockValues_.count, 0.0);
}

ConcreteState::ConcreteState(const ConcreteState& other)
    : DiscreteState(other, sizeof(double) * std::size_t(other.clockValues_.count)),
      clockValues_{static_cast<double*>(tail()), other.clockValues_.count}
{
    // The values are copied rather than the pointer, since each state's array lies in its own
    // block.
    std::copy_n(other.clockValues_.values, clockValues_.count, clockValues_.values);
}

std::unique_ptr<ConcreteState> ConcreteState::createInitialState(System* system, GlobalTime time)
{
    std::unique_ptr<ConcreteState> state(new ConcreteState(system, time));
    for (int32_t index : system->getPrintedVariableList()) {
        const VariableHandle v = system->variable(index);
        v.setValue(state.get(), v.getInitialValue());
    }
    for (int32_t p = 0; p < system->getProcessCount(); ++p)
        state->setLocation(p, system->getProcess(p)->getInitialLocation());
    // Comes last because the locations decide which invariants apply and the variables may enter
    // their bounds. If it throws, the owning pointer frees the state.
    if (!system->checkInvariants(state.get(), nullptr))
        throw InitialStateUndefinedException();
    return state;
}

void ConcreteState::copyDiscreteInto(SymbolicState& target) const
{
    target.copyDiscrete(*this);
    target.getZone().setUnconstrained();
}

void ConcreteState::copyInto(ConcreteState& target) const
{
    target.copyDiscrete(*this);
    // The count is this state's own, so the target needs at least as many clocks; both should be
    // made with the same GlobalTime choice.
    std::copy_n(clockValues_.values, clockValues_.count, target.clockValues_.values);
}

bool ConcreteState::inUrgentLocation(const char* mask) { return inUrgentLocationMasked(mask); }

bool ConcreteState::hasEnabledUrgentSync(const char* mask)
{
    return DiscreteState::hasEnabledUrgentSync(-1, mask);
}

bool ConcreteState::isDelayAllowed(const char* mask)
{
    return !inUrgentLocation(mask) && !hasEnabledUrgentSync(mask);
}

bool ConcreteState::constrain(const dbm::difference_t* constraints, uint32_t n)
{
    const double* x = clockValues_.values;
    for (uint32_t k = 0; k < n; ++k) {
        const dbm::difference_t& c = constraints[k];
        // For a bound of 3, a difference of 3 + 5e-15 still passes the non-strict test, while the
        // strict one already fails at exactly 3. An empty list holds.
        const double d = x[c.i] - x[c.j];
        const double v = dbm::boundValue(c.bound);
        if (dbm::isStrict(c.bound) ? d >= v : d > v + tolerance)
            return false;
    }
    return true;
}

bool ConcreteState::satisfies(uint32_t i, uint32_t j, dbm::entry_t bound)
{
    // The same comparison with clock j moved to the right-hand side: with bound 5 and clock j at
    // 2, clock i at 7 satisfies the non-strict bound but not the strict one.
    const double c = double(dbm::boundValue(bound)) + clockValues_.values[j];
    const double x = clockValues_.values[i];
    return dbm::isStrict(bound) ? x < c : x <= c + tolerance;
}

void ConcreteState::updateValue(uint32_t clock, int32_t value)
{
    clockValues_.values[clock] = double(value);
}

void ConcreteState::updateClock(uint32_t i, uint32_t j)
{
    clockValues_.values[i] = clockValues_.values[j];
}

bool ConcreteState::updateClockOffset(uint32_t i, uint32_t j, int32_t offset)
{
    // Checked before it is stored, so a refused update leaves clock i unchanged: from 2.5, an
    // offset of -2 stores 0.5, while -3 would give -0.5 and answers false.
    const double value = clockValues_.values[j] + double(offset);
    if (value < 0.0)
        return false;
    clockValues_.values[i] = value;
    return true;
}

void ConcreteState::setClockValue(uint32_t clock, double value) { clockValues_.values[clock] = value; }

void ConcreteState::getClockValue(uint32_t clock, double& value) { value = clockValues_.values[clock]; }
