#ifndef KORVEN_VERIFIER_SYSTEM_STATE_H
#define KORVEN_VERIFIER_SYSTEM_STATE_H

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "dbm/constraints.h"

class System;
class Location;
class SymbolicState;
class ConcreteState;
class Edge;

// A null-terminated array of the edges that fire together (transition.h).
using Transition = Edge* const*;

// A global state as searches, checkers, expressions and byte code see it. The
// same compiled guard narrows a zone, tests a concrete valuation or feeds a
// recorder, depending on the state behind this interface.
class PublicState
{
public:
    virtual ~PublicState() = default;

    virtual int32_t* getVariables() = 0;
    virtual const int32_t* getVariables() const = 0;
    virtual int32_t* getMetaVariables() = 0;
    // Intersects the clock part with the n constraints; false when no clock
    // valuation is left.
    virtual bool constrain(const dbm::difference_t* constraints, uint32_t n) = 0;
    // Whether some valuation has x_i - x_j within the bound; changes nothing.
    virtual bool satisfies(uint32_t i, uint32_t j, dbm::entry_t bound) = 0;
    // Resets the clock to the value.
    virtual void updateValue(uint32_t clock, int32_t value) = 0;
    // Clock i takes the value of clock j.
    virtual void updateClock(uint32_t i, uint32_t j) = 0;
    // Clock i takes the value of clock j plus the offset; false, with the
    // clocks as they were, when that value may be negative.
    virtual bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) = 0;
    virtual Location* getLocation(int32_t process) const = 0;
    virtual System* getSystem() const = 0;
    virtual void setClockValue(uint32_t clock, double value) = 0;
    virtual void getClockValue(uint32_t clock, double& value) = 0;
    virtual SymbolicState* getSymbolicState() { return nullptr; }
    virtual ConcreteState* getConcreteState() { return nullptr; }

    // Where an evaluation that yields a floating-point value leaves it; the
    // caller reads it right after the evaluation.
    double doubleResult = 0.0;
};

// One change of a clock that a transition's update made, as the backward step
// over it reads it: a reset to value, or (value negative) a copy of clock
// -value plus the offset.
struct ClockReset
{
    int32_t clock;
    int32_t value;
    int32_t offset = 0;

    bool operator==(const ClockReset&) const = default;
};

// A fixed-size array of 32-bit values. All arrays of one kind in the states
// of one system have the same count, so copies and comparisons go by one side's
// count. An array made on its own owns its values; the arrays of a state are
// views into the state's one block.
class IntArray
{
public:
    // The values are left unset.
    explicit IntArray(int32_t count);
    // An owning copy.
    IntArray(const IntArray& other);
    // Copies as many values as this array holds.
    IntArray& operator=(const IntArray& other);
    ~IntArray();

    // Compares as many values as this array holds.
    bool operator==(const IntArray& other) const;
    bool operator!=(const IntArray& other) const { return !(*this == other); }

    int32_t getCount() const { return count_; }
    int32_t* getValues() { return values_; }
    const int32_t* getValues() const { return values_; }
    int32_t& operator[](int32_t k) { return values_[k]; }
    int32_t operator[](int32_t k) const { return values_[k]; }

private:
    friend class DiscreteState;
    // A view of count values that someone else owns.
    IntArray(int32_t* values, int32_t count) : values_(values), count_(count), owned_(false) {}

    int32_t* values_;
    int32_t count_;
    bool owned_;
};

// The discrete half of a state: one location per process and the integer and
// meta values. It is the base part of the symbolic and concrete states; its
// shape is fixed by the system and never changes. The location, integer and
// meta arrays (and a subclass's tail, such as concrete clock values) share one
// allocation.
class DiscreteState : public PublicState
{
public:
    DiscreteState(const DiscreteState& other);
    DiscreteState& operator=(const DiscreteState&) = delete;
    ~DiscreteState() override;

    int32_t* getVariables() override { return variables_.getValues(); }
    const int32_t* getVariables() const override { return variables_.getValues(); }
    int32_t* getMetaVariables() override { return metaVariables_.getValues(); }
    Location* getLocation(int32_t process) const override { return locations_[process]; }
    System* getSystem() const override { return system_; }

    void setLocation(int32_t process, Location* location) { locations_[process] = location; }
    int32_t getProcessCount() const { return processCount_; }
    IntArray& getVariableVector() { return variables_; }
    const IntArray& getVariableVector() const { return variables_; }
    // How many cells from the first integer one tell two states of the same
    // locations apart: the integer cells and the meta cells a search
    // compares (System::getComparedCellCount).
    int32_t getComparedCellCount() const;
    IntArray& getMetaVector() { return metaVariables_; }
    const IntArray& getMetaVector() const { return metaVariables_; }
    // Takes the locations, integer and meta values of another state of the
    // same shape.
    void copyDiscrete(const DiscreteState& other);

    // The discrete part as one line; a mask selects the processes shown.
    void print(std::ostream& os, const char* mask = nullptr);
    void printLocations(std::ostream& os, const char* mask = nullptr) const;
    void printVariables(std::ostream& os);
    // Coverage of statistical runs: one more entry into every current
    // location.
    void countEnteredLocations();

    // Urgency queries, asked before time may pass. A group selects the
    // processes of that group number, a negative one every process; a mask
    // selects the processes whose byte is not 0, a null one every process.
    // Each answer stops at the first process that decides it.
    bool inUrgentLocation(int32_t group);
    bool inUrgentLocationMasked(const char* mask);
    bool inCommittedLocation(int32_t group);
    bool inCommittedLocationMasked(const char* mask);
    // Whether an urgent synchronisation is enabled among the selected
    // processes, as far as the integer guards tell; a mask wins over the
    // group.
    bool hasEnabledUrgentSync(int32_t group, const char* mask);
    // Whether a transition of at least one edge is urgent.
    bool isUrgentTransition(Transition transition);
    // False for a null or empty transition and when an edge leaves a loop
    // entry.
    bool leavesNoLoopEntry(Transition transition) const;

protected:
    // A state shaped by the system: one location per process and its integer
    // and meta cell counts.
    explicit DiscreteState(System* system);
    // A state of the given shape with every value 0 and every location null
    // (until the owner sets them, reading one gives null rather than garbage).
    DiscreteState(System* system, int32_t processCount, int32_t variableCount,
                  int32_t metaCount);
    // The same with tailBytes more, 8-byte aligned, at tail(), left unset.
    DiscreteState(System* system, std::size_t tailBytes);
    DiscreteState(const DiscreteState& other, std::size_t tailBytes);
    // A state shaped by the system, values 0 and locations null, whose block
    // is the storage at block: blockBytes(system) bytes, 8-byte aligned,
    // that its owner keeps for the state's lifetime.
    DiscreteState(System* system, void* block);
    static std::size_t blockBytes(const System& system);
    void* tail();

private:
    DiscreteState(System* system, int32_t processCount, int32_t variableCount, int32_t metaCount,
                  std::size_t tailBytes);
    DiscreteState(System* system, Location** block, int32_t processCount, int32_t variableCount,
                  int32_t metaCount);
    // Bytes of the block for a shape, the tail starting at tailOffset.
    static std::size_t tailOffset(int32_t processCount, int32_t variableCount, int32_t metaCount);

    bool selected(int32_t process, int32_t group, const char* mask) const;
    template <typename Test>
    bool anyLocation(int32_t group, const char* mask, Test test) const;

    System* system_;
    // The start of the block.
    Location** locations_;
    int32_t processCount_;
    // The block came from the heap with the state, rather than from its owner.
    bool ownsBlock_;
    IntArray variables_;
    IntArray metaVariables_;
};

#endif
