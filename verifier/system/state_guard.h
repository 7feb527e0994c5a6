// Gives a state back to its pool when an exception leaves a stage that
// still owns it.
#ifndef KORVEN_VERIFIER_SYSTEM_STATE_GUARD_H
#define KORVEN_VERIFIER_SYSTEM_STATE_GUARD_H

#include "verifier/system/symbolic_state.h"

class StateGuard
{
public:
    explicit StateGuard(SymbolicState* state) : state_(state) {}
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
    ~StateGuard()
    {
        if (state_)
            SymbolicState::recycle(state_);
    }
    // The state is handed on (or recycled by the caller).
    void release() { state_ = nullptr; }
    // Recycles it now.
    void drop()
    {
        SymbolicState::recycle(state_);
        state_ = nullptr;
    }

private:
    SymbolicState* state_;
};

#endif
