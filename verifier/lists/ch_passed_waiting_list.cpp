#include "verifier/lists/ch_passed_waiting_list.h"

#include "verifier/lists/css_list_nodes.h"
#include "verifier/system/symbolic_state.h"

bool CHPassedWaitingList::put(Successor* successor)
{
    requireSetAndOrder();
    SymbolicState* q = successor->state.get();
    CSS::DiscreteKey key = css_->makeKey(q);
    CSS::Node* stored = css_->find(key, colours_);
    dbm::fed_t& zones = q->getZone();
    zones.hullAll();
    if (zones.isEmpty())
        return false;
    if (stored) {
        key.takeHandles(*stored);
        const int32_t r =
            css_->relateAndEliminate(&zones, SymbolicState::evaluateValueFunction(q), stored);
        if (r == 2)
            return false;
        // The widened zone needs the stored one before the node goes. A
        // waiting node stays in the order with colour 0 until get frees it.
        if (r == 0)
            css_->convexUnion(&zones, CSS::payloadOf(stored));
        css_->setColour(stored, 0);
    }

    key_t* k = csslist::storeKeyed(*css_, key, zones.front(), waitingColour_, q->getTraceIndex(),
                                   q->getTraceFlag());
    // The state has the one zone stored: the order ranks the node by it.
    queueOrDrop(q, k);

    if (next)
        next->put(successor);
    return true;
}

void CHPassedWaitingList::queueOrDrop(SymbolicState* state, key_t* k)
{
    try {
        waitingOrder_->push(state, k);
    } catch (...) {
        // Not queued, the node would stay in the set with nobody to hand it
        // out or let go of it.
        CSS::Node* node = CSS::nodeAt(k);
        css_->setColour(node, 0);
        css_->endHold(node);
        throw;
    }
}

void CHPassedWaitingList::remove(SymbolicState* state)
{
    if (!css_)
        return;
    if (CSS::Node* stored = css_->find(css_->makeKey(state), colours_))
        css_->setColour(stored, 0);
}

void CHPassedWaitingList::replace(SymbolicState* state)
{
    if (!css_ || !waitingOrder_)
        return;
    CSS::DiscreteKey key = css_->makeKey(state);
    CSS::Node* stored = css_->find(key, colours_);
    if (!stored)
        return;
    key.takeHandles(*stored);
    const uint32_t colour = stored->colour & CSS::colourBits;
    css_->setColour(stored, 0);

    // A waiting zone is explored only when the order hands it out, so every
    // one is queued. Of passed zones one is queued, which get merely lets
    // go of.
    const bool waiting = colour == waitingColour_;
    key_t* last = nullptr;
    for (const dbm::zone_t& zone : state->getZone()) {
        if (last && !waiting)
            css_->endHold(CSS::nodeAt(last));
        last = csslist::storeKeyed(*css_, key, zone, colour, state->getTraceIndex(), 1);
        if (waiting)
            queueOrDrop(state, last);
    }
    if (last && !waiting)
        queueOrDrop(state, last);
}
