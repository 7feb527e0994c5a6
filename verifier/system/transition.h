#ifndef KORVEN_VERIFIER_SYSTEM_TRANSITION_H
#define KORVEN_VERIFIER_SYSTEM_TRANSITION_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "dbm/zone.h"
#include "verifier/system/intrusive_hash_table.h"

class Edge;
class PublicState;
class System;

// The edges that fire together, null-terminated. Interned transitions are
// shared and immutable, so their address identifies them.
using Transition = Edge* const*;

// The transition of no edge: the terminator alone. Every system's table
// answers this array for an empty transition, so it needs no table.
Transition emptyTransition();

// The interned transitions of one system: one shared copy of each edge array
// seen, so that an address identifies a transition of that system.
class TransitionTable
{
public:
    TransitionTable() = default;
    TransitionTable(const TransitionTable&) = delete;
    TransitionTable& operator=(const TransitionTable&) = delete;
    // Frees every copy; none of them may be used afterwards.
    ~TransitionTable();

    // The table's copy of an array equal to t, made on first sight;
    // emptyTransition() for the terminator alone.
    Transition intern(Transition t);
    // The copies made so far.
    int32_t count() const { return table_.getCount(); }

private:
    IntrusiveHashTable table_;
};

// Words of the array, the terminator included: edges plus one.
int32_t transitionLength(Transition t);
// Same array, or equal word by word up to and including a's terminator.
bool equalTransitions(Transition a, Transition b);
// Whether the edges of a before its terminator begin b.
bool isTransitionPrefix(Transition a, Transition b);
// True when every edge (of none, too) is controllable.
bool isControllableTransition(Transition t);
// Copies t with its terminator into buffer; returns the bytes copied.
std::size_t copyTransition(Transition t, Edge** buffer);
// Each edge's text without indentation on its own line.
void printTransition(std::ostream& os, Transition t);

// Names the clocks of a system for the zone printers.
class SystemClockAccessor : public dbm::ClockAccessor
{
public:
    // Asks the state for each clock variable's clock index.
    SystemClockAccessor(const System& system, PublicState* state);

    // "?" followed by the index for a clock the system does not name.
    std::string getClockName(uint32_t clock) const override;

private:
    const System* system_;
    int32_t count_;
    std::unique_ptr<int32_t[]> map_;
};

#endif
