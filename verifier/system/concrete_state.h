#ifndef KORVEN_VERIFIER_SYSTEM_CONCRETE_STATE_H
#define KORVEN_VERIFIER_SYSTEM_CONCRETE_STATE_H

#include <cstdint>
#include <memory>

#include "verifier/system/state.h"

class SymbolicState;

// The value of every clock of a concrete state; index 0 is the reference
// clock and stays 0.
struct ClockValues
{
    double* values;
    int32_t count;
};

// A discrete state with one real value per clock, as the concrete simulator
// and the statistical runs use it. Clock constraints are only tested here,
// with a small tolerance on non-strict bounds for the rounding of sums of
// delays. Concrete states are plain heap objects, not pooled.
class ConcreteState : public DiscreteState
{
public:
    // Whether a state carries, past the system's clocks, one more clock of
    // its own that measures the global time of a random run. The run keeps
    // it so that the compiled system, which others hold, never changes.
    enum class GlobalTime : bool { absent, kept };
    // The name the global-time clock is printed under.
    static constexpr const char* globalTimeName = "#time";

    // Every clock, integer and meta value 0; locations null.
    explicit ConcreteState(System* system, GlobalTime time = GlobalTime::absent);
    ConcreteState(const ConcreteState& other);
    ConcreteState& operator=(const ConcreteState&) = delete;
    ~ConcreteState() override = default;

    // The initial values and locations at time 0; throws
    // InitialStateUndefinedException when an invariant fails.
    static std::unique_ptr<ConcreteState> createInitialState(
        System* system, GlobalTime time = GlobalTime::absent);

    ClockValues* getClockValues() { return &clockValues_; }
    const ClockValues* getClockValues() const { return &clockValues_; }

    // The discrete part into the target, whose federation becomes every
    // valuation with non-negative clocks.
    void copyDiscreteInto(SymbolicState& target) const;
    // Everything, clock values included, into a state of the same system.
    void copyInto(ConcreteState& target) const;

    // A mask selects the processes whose byte is not 0; null selects all.
    using DiscreteState::hasEnabledUrgentSync;
    using DiscreteState::inCommittedLocation;
    using DiscreteState::inUrgentLocation;
    bool inUrgentLocation(const char* mask);
    bool hasEnabledUrgentSync(const char* mask);
    // No selected process in an urgent or committed location and no urgent
    // synchronisation enabled among them.
    bool isDelayAllowed(const char* mask);
    // Some process, whatever the selection, is in a committed location.
    bool inCommittedLocation() { return DiscreteState::inCommittedLocation(-1); }

    bool constrain(const dbm::difference_t* constraints, uint32_t n) override;
    bool satisfies(uint32_t i, uint32_t j, dbm::entry_t bound) override;
    void updateValue(uint32_t clock, int32_t value) override;
    void updateClock(uint32_t i, uint32_t j) override;
    bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) override;
    void setClockValue(uint32_t clock, double value) override;
    void getClockValue(uint32_t clock, double& value) override;
    ConcreteState* getConcreteState() override { return this; }

    // How far a non-strict bound may be exceeded by rounding.
    static constexpr double tolerance = 1e-14;

private:
    ClockValues clockValues_;
};

#endif
