#ifndef KORVEN_VERIFIER_SYSTEM_TRANSITION_H
#define KORVEN_VERIFIER_SYSTEM_TRANSITION_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "dbm/zone.h"

class Edge;
class PublicState;
class System;

// The edges that fire together, null-terminated. Interned transitions are
// shared and immutable, so their address identifies them.
using Transition = Edge* const*;

// The table's copy of an array equal to t, made on first sight. Valid until
// clearTransitionTable.
Transition internTransition(Transition t);
// The transition of no edge: the terminator alone, interned.
Transition emptyTransition();
// Frees every interned transition; none of them may be used afterwards.
void clearTransitionTable();
int32_t internedTransitionCount();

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
