#ifndef KORVEN_VERIFIER_SMC_SIMU_ERROR_H
#define KORVEN_VERIFIER_SMC_SIMU_ERROR_H

#include <cstdint>
#include <string>

#include "verifier/checker/statistical_result.h"
#include "verifier/system/state.h"

class ConcreteState;
class System;

// The faults of a model that a random run can run into: a state in which
// time cannot pass and no process can move, a process that could receive
// one synchronisation on two edges, a transition into a state that breaks
// an invariant. They are faults of the model, not of the engine, so they
// end the check through the checker's aborted flag and a readable
// description of the state in the result's text, never through an
// exception.
class SimuError
{
public:
    // The checker's flag, set by every report.
    void setAborted(bool* aborted) { aborted_ = aborted; }
    // Set, beside the aborted flag, by the report of a time-lock: the run
    // stops in the state it is in, where neither time nor a process can
    // move on.
    void setTimeLockFlag(bool* timeLocked) { timeLocked_ = timeLocked; }

protected:
    // Without a result only the flag is set.
    SimuError(System& system, StatisticalResult* result) : system_(&system), result_(result) {}

    // A process index names the process whose location is at fault; -1
    // names the whole state.
    void reportTimeLock(ConcreteState& state, int32_t process);
    void reportInputDeterminism(ConcreteState& state, int32_t process);
    void reportModelSanity(ConcreteState& state, Transition transition, int32_t process);

    bool* aborted_ = nullptr;
    bool* timeLocked_ = nullptr;
    System* system_;
    StatisticalResult* result_;

private:
    enum class Fault { timeLock, inputDeterminism, modelSanity };
    void report(ConcreteState& state, int32_t process, Fault fault, Transition transition);
};

#endif
