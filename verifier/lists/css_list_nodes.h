#ifndef KORVEN_VERIFIER_LISTS_CSS_LIST_NODES_H
#define KORVEN_VERIFIER_LISTS_CSS_LIST_NODES_H

// What the passed/waiting lists over a colour state set do alike with its
// nodes. Inline: put, get and release call it for every state.

#include "verifier/checker/common/cost_function.h"
#include "verifier/lists/css.h"
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/lists/state_order.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <cstdint>
#include <cstdlib>

namespace csslist {

using Key = CSSPassedWaitingList::key_t;

inline Key* keyOf(CSS::Node* node) { return static_cast<Key*>(CSS::payloadOf(node)); }

inline uint32_t colourOf(const CSS::Node* node) { return node->colour & CSS::colourBits; }

// The model checker always sends both; a list without them would read
// through null.
inline void requireSetAndOrder(const CSS* css, const void* waitingOrder)
{
    if (!css)
        throw Bug("A passed/waiting list was used without a colour state set");
    if (!waitingOrder)
        throw Bug("A passed/waiting list was used without a waiting order");
}

// False when the state's cost reaches a finite bound or the states of the
// colours cover it. True: the state keeps the zones nothing covers, and key
// is its discrete key.
inline bool admitUncovered(CSS& css, const CSS::ColourSet& colours, CostFunction pruning,
                           int32_t costBound, int32_t noCostBound, SymbolicState* q,
                           CSS::DiscreteKey* key)
{
    if (pruning && costBound < noCostBound && pruning(q) >= costBound)
        return false;
    *key = css.makeKey(q);
    dbm::fed_t& zones = q->getZone();
    return !css.relateBucket(*key, &zones, colours, colours, colours) && !zones.isEmpty();
}

// A new node of the colour for the zone, keyed with the trace index and
// keep word; the set holds it.
inline Key* storeKeyed(CSS& css, CSS::DiscreteKey& key, const dbm::zone_t& zone,
                       uint32_t colour, int32_t traceIndex, int32_t keepWord)
{
    CSS::Node* node = css.allocateNode(sizeof(Key));
    try {
        css.storeState(key, &zone, colour, node);
    } catch (...) {
        css.freeNode(node);
        throw;
    }
    Key* k = keyOf(node);
    k->keyTraceIndex = traceIndex;
    k->keyKeepWord = keepWord;
    k->keyZoneTicket = 0;
    return k;
}

// The taken state, with the trace index and keep word of its key. A zone
// kept in full while the state waited (of dimension n) spares the storage's
// decoding.
inline void retrieveKeyed(CSS& css, Key* current, SymbolicState* out, const dbm::entry_t* kept = nullptr,
                          uint32_t n = 0)
{
    if (!current)
        throw Bug("A state was read from a passed/waiting list before one was taken");
    if (kept)
        css.retrieveState(current, out, kept, n);
    else
        css.retrieveState(current, out);
    out->setTraceIndex(current->keyTraceIndex);
    out->setTraceFlag(current->keyKeepWord);
}

// The node of the taken state; the list holds none taken after it.
inline CSS::Node* takeReleased(Key*& current)
{
    if (!current)
        throw Bug("A passed/waiting list released a state before one was taken");
    CSS::Node* node = CSS::nodeAt(current);
    current = nullptr;
    return node;
}

// Queues the element of one zone of the state. Only a priority order reads
// the state, and it ranks the element by that zone alone: only for such an
// order does the zone get a state of its own.
template <typename T>
inline void pushZone(StateOrder<T>& order, SymbolicState* state, const dbm::zone_t& zone, T element)
{
    if (!order.readsStates()) {
        order.push(state, element);
        return;
    }
    SymbolicState* single = state->cloneDiscrete();
    PooledState guard(single);
    single->getZone().assignZone(zone);
    order.push(single, element);
}

} // namespace csslist

#endif
