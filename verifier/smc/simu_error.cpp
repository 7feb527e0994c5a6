/*
 * Turns a fault met in a random run into raised flags and a readable description of the state. The
 * three report methods differ in the fault they name and share one private method, which raises
 * the flags first and then builds the text from the location, the clocks and the variables.
 */
#include "verifier/smc/simu_error.h"

#include <sstream>

#include "verifier/system/concrete_state.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"
#include "verifier/system/transition.h"

void SimuError::reportTimeLock(ConcreteState& state, int32_t process)
{
    report(state, process, Fault::timeLock, nullptr);
}

void SimuError::reportInputDeterminism(ConcreteState& state, int32_t process)
{
    report(state, process, Fault::inputDeterminism, nullptr);
}

void SimuError::reportModelSanity(ConcreteState& state, Transition transition, int32_t process)
{
    report(state, process, Fault::modelSanity, transition);
}

void SimuError::report(ConcreteState& state, int32_t process, Fault fault, Transition transition)
{
    // The flags are raised before the result is looked at, so a run is stopped even where no text
    // can be stored.
    if (aborted_)
        *aborted_ = true;
    if (timeLocked_ && fault == Fault::timeLock)
        *timeLocked_ = true;
    if (!result_)
        return;
    std::ostringstream out;
    if (process < 0) {
        out << "State\n";
        system_->printLocations(state, out, nullptr);
    } else {
        out << "Location " << system_->getProcess(process)->getName() << "."
            << state.getLocation(process)->getName();
    }
    // Enough digits that two different clock values never read the same.
    out << "\n[ ";
    out.precision(32);
    const SystemClockAccessor names(*system_, &state);
    const ClockValues& clocks = *state.getClockValues();
    // A run's global time is the one clock past the system's.
    const int32_t named = system_->getClockCount();
    // Index 0 is left out. With a system clock count of 3 and 4 values, clocks 1 and 2 get their
    // own names and clock 3 is the global time.
    for (int32_t k = 1; k < clocks.count; ++k)
        out << (k < named ? names.getClockName(uint32_t(k)) : ConcreteState::globalTimeName)
            << "=" << clocks.values[k] << " ";
    out << "]\n";
    system_->printVariables(state, out);
    switch (fault) {
    case Fault::timeLock:
        out << "\nis time-locked.\n";
        break;
    case Fault::inputDeterminism:
        out << "\nviolates input determinism.";
        break;
    // The one fault that comes with a transition; the others pass null, which must not be printed.
    case Fault::modelSanity:
        out << "\nviolates model sanity with transition\n";
        printTransition(out, transition);
        break;
    }
    // Replaces the text, so a later report would overwrite an earlier one.
    result_->runs = out.str();
}
