#ifndef KORVEN_VERIFIER_SYSTEM_TRANSITION_H
#define KORVEN_VERIFIER_SYSTEM_TRANSITION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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
    ~TransitionTable() = default;

    // The table's copy of an array equal to t, made on first sight;
    // emptyTransition() for the terminator alone.
    Transition intern(Transition t);
    // The copies made so far.
    int32_t count() const { return table_.getCount(); }
    // Blocks the copies were carved from.
    std::size_t blockCount() const { return blocks_.size(); }

private:
    // Room for a copy of that many bytes at free_, in the current block or
    // a new one; the copy takes it once it is in the table.
    void makeRoom(std::size_t bytes);

    IntrusiveHashTable table_;
    // The copies live in blocks of the table's own, freed with it: a system
    // that met many transitions goes in a few frees, not one per copy.
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* free_ = nullptr;
    std::size_t left_ = 0;
    // The first block holds a small system's transitions.
    std::size_t nextBlockBytes_ = std::size_t(4) << 10;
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
