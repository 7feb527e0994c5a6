// The passed/waiting list of the convex-hull representation: for every
// discrete state it keeps one zone, the convex hull of every zone that
// discrete state was reached with. A new zone that the stored one does not
// cover widens it instead of joining it, so the search explores fewer and
// larger states and may reach states the model cannot (an over-
// approximation). A trace check that finds a reached state spurious takes it
// back with remove and replace, which put the exact zones of the states it
// names in place of their hulls.
//
// Everything but put, replace and remove is the full-zone list's.
#ifndef KORVEN_VERIFIER_LISTS_CH_PASSED_WAITING_LIST_H
#define KORVEN_VERIFIER_LISTS_CH_PASSED_WAITING_LIST_H

#include "verifier/lists/css_passed_waiting_list.h"

class CHPassedWaitingList : public CSSPassedWaitingList
{
public:
    static CHPassedWaitingList* create() { return new CHPassedWaitingList; }

    // The state goes on as its hull, widened by the stored zone of its
    // discrete state when neither covers the other; the stored node makes
    // way for it. False when the stored zone covers the hull or the state
    // has no zone.
    bool put(Successor* successor) override;
    // The stored entry of the state's discrete state becomes the state's
    // exact zones, under the colour the entry had.
    void replace(SymbolicState* state) override;
    // The stored entry of the state's discrete state leaves the list.
    void remove(SymbolicState* state) override;

private:
    CHPassedWaitingList() = default;
    // Queues the new node; when the order cannot take it, it leaves the set.
    void queueOrDrop(SymbolicState* state, key_t* k);
};

#endif
