#ifndef KORVEN_SERVER_SIMULATION_H
#define KORVEN_SERVER_SIMULATION_H

// The stages and texts of the symbolic simulator ("getInitialState",
// "getTransitions") and of the concrete one ("concreteGetInitial",
// "concreteGetSuccessor"). Each command builds its whole reply in memory and
// writes it at the end, so that a failure half-way is a clean error reply;
// the concrete texts format their real numbers on that reply stream, which
// leaves standard output in its default notation.

#include <cstdint>
#include <iosfwd>

#include "base/pipeline.h"
#include "server/exact_valuation.h"
#include "verifier/system/successor.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace server {

// ---- symbolic simulation ---------------------------------------------------

// The symbolic state text of the state's first zone: its minimal graph when
// the option zoneFormat is 1, every finite entry when it is 0; any other
// value is Bug "Invalid zone format".
void writeZone(std::ostream& os, SymbolicState& state, int32_t zoneFormat);

// Reads the symbolic state text of "getTransitions" (locations, constraint
// lines, values, each section ended by a dot line) into a pooled state that
// starts from the initial values with every clock valuation. A constraint
// line holds i and, when the client writes them there, j and b; missing ones
// follow on the next lines. Raises ProtocolError "Bad integer value" or
// "$State_inconsistent_with_current_system" once the rest of the state text
// is skipped by its layout (up to the end of input or a line that cannot be
// part of a state at most); the state is then back in the pool.
SymbolicState* readSymbolicState(System& system);

// Splits each successor into one successor per zone and puts them on; the
// successor stage after it records in sourceState() the part of the zone
// from which the transition is taken. A zone that passes the guards but
// yields no successor is written as a "2" record.
class SourceFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The source state is taken from the system's pool.
    SourceFilter(System& system, std::ostream& out, int32_t zoneFormat);
    SourceFilter(const SourceFilter&) = delete;
    SourceFilter& operator=(const SourceFilter&) = delete;

    // Null is passed on. Takes the successor's state; true when some zone
    // led to a successor.
    bool put(Successor* successor) override;

    SymbolicState* sourceState() const { return source_.get(); }

private:
    PooledState source_;
    std::ostream& out_;
    int32_t zoneFormat_;
};

// Writes each zone of a successor as a "0" record with the source that the
// source filter recorded; always answers true.
class PrintTransitionSink : public pipeline::Sink<Successor>
{
public:
    PrintTransitionSink(const SourceFilter& source, std::ostream& out, int32_t zoneFormat);

    bool put(Successor* successor) override;

private:
    const SourceFilter& source_;
    std::ostream& out_;
    int32_t zoneFormat_;
};

// ---- concrete simulation ---------------------------------------------------

// The delay bound text: "-inf 1 " for the smallest normalised double, "inf"
// and the flag for the largest finite double or an infinity, otherwise the
// value in fixed notation with six digits, the flag 0 or 1, each followed by
// a blank. The stream is left in fixed notation with six digits.
void writeDelayBound(std::ostream& os, bool strict, double value);

// Reads the clock constraints that the invariants of a concrete state put
// on its exact clock values and keeps the window of delays they allow,
// instead of applying them.
class GuardCollector : public PublicState
{
public:
    GuardCollector(ConcreteState& inner, const ExactValuation& clocks) : inner_(&inner), clocks_(&clocks) {}

    int32_t* getVariables() override { return inner_->getVariables(); }
    const int32_t* getVariables() const override { return inner_->getVariables(); }
    int32_t* getMetaVariables() override { return inner_->getMetaVariables(); }
    // Narrows the window; false when the valuation breaks a bound now, and
    // when no delay is left.
    bool constrain(const dbm::difference_t* constraints, uint32_t n) override;
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return true; }
    void updateValue(uint32_t, int32_t) override {}
    void updateClock(uint32_t, uint32_t) override {}
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { return true; }
    Location* getLocation(int32_t process) const override { return inner_->getLocation(process); }
    System* getSystem() const override { return inner_->getSystem(); }
    void setClockValue(uint32_t, double) override {}
    void getClockValue(uint32_t clock, double& value) override { inner_->getClockValue(clock, value); }

    // From no delay on, with no end.
    DelayEnd lower;
    DelayEnd upper{0, 0, true, true};

private:
    ConcreteState* inner_;
    const ExactValuation* clocks_;
};

// The concrete state text: locations, values, clocks with their rate flags
// and the longest delay the invariants allow the exact clock values. A state
// whose invariants they break: ProtocolError "$State_violates_invariant".
void writeConcreteState(std::ostream& os, ConcreteState& state, const ExactValuation& clocks);

// Reads a count and that many pairs (process index, index in the process's
// edge list) and answers the interned transition. ProtocolError
// "$State_inconsistent_with_current_system" for more edges than processes,
// "Invalid process number" and "Invalid location number.".
Transition readTransition(System& system);

}  // namespace server

#endif
