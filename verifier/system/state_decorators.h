#ifndef KORVEN_VERIFIER_SYSTEM_STATE_DECORATORS_H
#define KORVEN_VERIFIER_SYSTEM_STATE_DECORATORS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "dbm/constraints.h"
#include "dbm/scratch.h"
#include "verifier/system/state.h"

struct ClockValues;

// Expressions and byte code see a state only through PublicState, so a
// wrapper handed to them in place of the state decides what an evaluation
// reads, changes and leaves behind. Wrappers live for one evaluation and
// never own what they wrap.

// Passes every operation on to the wrapped state.
class StateDecorator : public PublicState
{
public:
    explicit StateDecorator(PublicState* inner) : inner_(inner) {}

    int32_t* getVariables() override { return inner_->getVariables(); }
    // The wrapped state's writable array, as its writers see it.
    const int32_t* getVariables() const override { return inner_->getVariables(); }
    int32_t* getMetaVariables() override { return inner_->getMetaVariables(); }
    bool constrain(const dbm::difference_t* constraints, uint32_t n) override
    {
        return inner_->constrain(constraints, n);
    }
    bool satisfies(uint32_t i, uint32_t j, dbm::entry_t bound) override
    {
        return inner_->satisfies(i, j, bound);
    }
    void updateValue(uint32_t clock, int32_t value) override { inner_->updateValue(clock, value); }
    void updateClock(uint32_t i, uint32_t j) override { inner_->updateClock(i, j); }
    bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) override
    {
        return inner_->updateClockOffset(i, j, offset);
    }
    Location* getLocation(int32_t process) const override { return inner_->getLocation(process); }
    System* getSystem() const override { return inner_->getSystem(); }
    void setClockValue(uint32_t clock, double value) override { inner_->setClockValue(clock, value); }
    void getClockValue(uint32_t clock, double& value) override { inner_->getClockValue(clock, value); }
    SymbolicState* getSymbolicState() override { return inner_->getSymbolicState(); }
    ConcreteState* getConcreteState() override { return inner_->getConcreteState(); }

protected:
    PublicState* inner_;
};

// Changes nothing: clock constraints hold, clock updates vanish, and there
// are no variables; subclasses supply arrays for evaluations that touch
// variables. Locations, the system and clock values are the wrapped state's.
class ConstStateDecorator : public PublicState
{
public:
    explicit ConstStateDecorator(PublicState* inner) : inner_(inner) {}

    int32_t* getVariables() override { return nullptr; }
    const int32_t* getVariables() const override { return nullptr; }
    int32_t* getMetaVariables() override { return nullptr; }
    bool constrain(const dbm::difference_t*, uint32_t) override { return true; }
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return true; }
    void updateValue(uint32_t, int32_t) override {}
    void updateClock(uint32_t, uint32_t) override {}
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { return true; }
    Location* getLocation(int32_t process) const override { return inner_->getLocation(process); }
    System* getSystem() const override { return inner_->getSystem(); }
    void setClockValue(uint32_t, double) override {}
    void getClockValue(uint32_t clock, double& value) override { inner_->getClockValue(clock, value); }

protected:
    PublicState* inner_;
};

// Runs variable updates on copies of the wrapped state's integer and meta
// values, in arrays the caller sizes to the state's counts; the state itself
// never changes.
class SimulatingStateDecorator : public ConstStateDecorator
{
public:
    SimulatingStateDecorator(DiscreteState& state, int32_t* variables, int32_t* metaVariables);

    int32_t* getVariables() override { return variables_; }
    const int32_t* getVariables() const override { return variables_; }
    int32_t* getMetaVariables() override { return metaVariables_; }

protected:
    int32_t* variables_;
    int32_t* metaVariables_;
};

// Room for a SimulatingStateDecorator's copies of a state's integer and meta
// values: on the stack for small models, on the heap for large ones, so that
// no model can overflow the stack.
class CellScratch
{
public:
    explicit CellScratch(const DiscreteState& state)
        : cells_(std::size_t(state.getVariableVector().getCount()) +
                 std::size_t(state.getMetaVector().getCount())),
          variableCount_(state.getVariableVector().getCount())
    {
    }

    int32_t* variables() { return cells_.get(); }
    int32_t* metaVariables() { return cells_.get() + variableCount_; }

    // Cells kept on the stack.
    static constexpr std::size_t localCells = 256;

private:
    dbm::scratch_t<int32_t, localCells> cells_;
    int32_t variableCount_;
};

// The updates of one transition read the integer variables as they were
// before it: writes land in the buffer, which commit copies back. Packed
// boolean arrays read their words through the writable view and therefore
// see bits written earlier in the same transition. Meta variables and clocks
// are the wrapped state's.
class ModestState : public StateDecorator
{
public:
    // Copies the wrapped state's count integer values into the buffer.
    ModestState(PublicState* inner, int32_t* buffer, int32_t count);

    int32_t* getVariables() override { return buffer_; }
    using StateDecorator::getVariables;
    void commit();

private:
    int32_t count_;
    int32_t* buffer_;
};

// Records the clock constraints and clock changes of an evaluation so that a
// transition can be stepped over backwards. A reset to a value v is (clock,
// v); a copy of clock b into clock a, plus d, is (a, -b, d). Clock values are
// never negative, so the sign tells the two apart, and a copy of the
// reference clock, (a, 0), is the reset to d it amounts to.
class StepBackRecorder : public SimulatingStateDecorator
{
public:
    using Reset = ClockReset;

    using SimulatingStateDecorator::SimulatingStateDecorator;

    bool constrain(const dbm::difference_t* constraints, uint32_t n) override;
    void updateValue(uint32_t clock, int32_t value) override;
    void updateClock(uint32_t i, uint32_t j) override;
    bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) override;
    // Appends (a, -b).
    virtual void record(int32_t a, int32_t b);

    // Every constraint handed to constrain, in call order. A caller may swap
    // in a vector whose memory it keeps from call to call.
    std::vector<dbm::difference_t>& getConstraints() { return constraints_; }
    // Every reset and copy, in call order.
    std::vector<Reset>& getResets() { return resets_; }

private:
    std::vector<dbm::difference_t> constraints_;
    std::vector<Reset> resets_;
};

// Runs the updates of a transition on variable copies and applies the clock
// changes to a concrete state's clock values, leaving the wrapped state as it
// was.
class ResetIndicator : public SimulatingStateDecorator
{
public:
    ResetIndicator(DiscreteState& state, int32_t* variables, int32_t* metaVariables,
                   ClockValues* clocks);

    void updateValue(uint32_t clock, int32_t value) override;
    void updateClock(uint32_t i, uint32_t j) override;
    bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) override;

private:
    ClockValues* clocks_;
};

// Collects the clock constraints that an evaluation hands to the state
// instead of applying them; variable updates change the wrapped state.
class ConstraintRecorder : public ConstStateDecorator
{
public:
    ConstraintRecorder(DiscreteState& state, std::vector<dbm::difference_t>& output);

    int32_t* getVariables() override { return variables_; }
    const int32_t* getVariables() const override { return variables_; }
    int32_t* getMetaVariables() override { return metaVariables_; }
    bool constrain(const dbm::difference_t* constraints, uint32_t n) override;

    // The invariants of the selected processes' current locations. A mask
    // selects the processes whose byte is not 0; without one, a negative
    // group selects all and another group the processes of that group.
    static void collectInvariants(DiscreteState& state, std::vector<dbm::difference_t>& output,
                                  const char* mask, int32_t group);
    // The source invariants of the edges that do not receive.
    static void collectSourceInvariants(DiscreteState& state,
                                        std::vector<dbm::difference_t>& output,
                                        Transition transition);
    // The clock guards of every edge.
    static void collectGuards(DiscreteState& state, std::vector<dbm::difference_t>& output,
                              Transition transition);

private:
    int32_t* variables_;
    int32_t* metaVariables_;
    std::vector<dbm::difference_t>* output_;
};

#endif
