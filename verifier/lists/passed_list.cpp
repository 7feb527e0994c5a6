/*
 * Filters successors against explored states in one of three ways: by a bit per hashed zone, by
 * every stored zone, or by one hull per discrete state. In each list put reads the store, trims or
 * widens the incoming federation and hands the rest on through forward, while add is what records
 * a state. So a state covers later ones only once it has been added. The bit table needs start and
 * the other two need setColourStates first, or put and add raise Bug.
 */
#include "verifier/lists/passed_list.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <cstdlib>

bool PassedList::forward(Successor* successor)
{
    if (next)
        next->put(successor);
    return true;
}

// ---- bit table ---------------------------------------------------------------------------

void BitStatePassedList::setPassedSize(int32_t exponent)
{
    table_.resize(exponent);
}

void BitStatePassedList::start() { table_.allocate(); }

void BitStatePassedList::requireTable() const
{
    if (!table_.allocated())
        throw Bug("A bit-state passed list was used before it was started");
}

uint32_t BitStatePassedList::discreteHash(const SymbolicState* state)
{
    return bitstate::discreteHash(state, bitstate::locationsHash(state, scratch_));
}

uint32_t BitStatePassedList::bitOf(const SymbolicState* state, const dbm::zone_t& zone)
{
    return table_.indexOf(bitstate::zoneHash(zone, discreteHash(state)));
}

bool BitStatePassedList::put(Successor* successor)
{
    requireTable();
    SymbolicState* q = successor->state.get();
    const uint32_t h = discreteHash(q);
    dbm::fed_t& zones = q->getZone();
    // The loop unlinks and frees members in place, so the representation must belong to this state
    // alone; a federation sharing it would lose zones too.
    zones.unshare();
    dbm::fed_rep_t* rep = zones.header();
    // Holds the pointer that leads to the current member, so the first is removed like any other.
    // With zones A, B, C and only B's bit set, A comes to lead to C and the size drops from 3 to
    // 2.
    dbm::fed_node_t** link = &rep->first;
    while (*link != nullptr) {
        dbm::fed_node_t* member = *link;
        if (table_.test(table_.indexOf(bitstate::zoneHash(member->zone, h)))) {
            *link = member->next;
            dbm::fed_t::freeNode(member);
            --rep->size;
        } else {
            link = &member->next;
        }
    }
    if (rep->size == 0)
        return false;
    return forward(successor);
}

void BitStatePassedList::add(SymbolicState* state)
{
    requireTable();
    const uint32_t h = discreteHash(state);
    for (const dbm::zone_t& zone : state->getZone())
        table_.set(table_.indexOf(bitstate::zoneHash(zone, h)));
}

// ---- colour state set ------------------------------------------------------------------

CSSPassedList::~CSSPassedList() { clear(); }

void CSSPassedList::setColourStates(CSS* css)
{
    // The nodes stored so far leave the old set.
    clear();
    css_ = css;
    ownColours_.clear();
    colour_ = 0;
    // A null set is accepted: the colour stays 0 and the next put or add raises Bug.
    if (css_) {
        colour_ = css_->newColour();
        ownColours_ = {colour_};
    }
}

void CSSPassedList::requireSet() const
{
    if (!css_)
        throw Bug("A passed list was used without a colour state set");
}

void CSSPassedList::store(CSS::DiscreteKey& key, const dbm::zone_t& zone)
{
    CSS::Node* node = css_->allocateNode(0);
    // The node is still this function's own until it is stored, so a failure must free it before
    // passing on.
    try {
        css_->storeState(key, &zone, colour_, node);
    } catch (...) {
        css_->freeNode(node);
        throw;
    }
    // No one keeps the node's address: it lives as long as its colour.
    css_->endHold(node);
}

bool CSSPassedList::put(Successor* successor)
{
    requireSet();
    SymbolicState* q = successor->state.get();
    CSS::DiscreteKey key = css_->makeKey(q);
    dbm::fed_t& zones = q->getZone();
    if (css_->relateBucket(key, &zones, removableColours_, ownColours_, ownColours_) ||
        zones.isEmpty())
        return false;
    return forward(successor);
}

void CSSPassedList::add(SymbolicState* state)
{
    requireSet();
    CSS::DiscreteKey key = css_->makeKey(state);
    dbm::fed_t& zones = state->getZone();
    // Unlike in put, the list's own colour is also the removable one, so stored nodes that the
    // state covers go before its remaining zones are stored.
    if (css_->relateBucket(key, &zones, ownColours_, ownColours_, ownColours_))
        return;
    for (const dbm::zone_t& zone : zones)
        store(key, zone);
}

void CSSPassedList::clear()
{
    // Only the nodes lose the colour; the list keeps it and can be filled again at once.
    if (css_)
        css_->recolour(ownColours_, 0);
}

// ---- convex hull -------------------------------------------------------------------------

bool CHPassedList::put(Successor* successor)
{
    requireSet();
    SymbolicState* q = successor->state.get();
    const CSS::DiscreteKey key = css_->makeKey(q);
    dbm::fed_t& zones = q->getZone();
    bool covered = zones.isEmpty();
    if (!covered) {
        if (CSS::Node* node = css_->find(key, ownColours_)) {
            const int32_t value = SymbolicState::evaluateValueFunction(q);
            // 2 means the stored zone covers the state; 0 means neither covers the other, and the
            // state is widened while the node stays as it is.
            const int32_t r = css_->relateAndEliminate(&zones, value, node);
            if (r == 0)
                css_->convexUnion(&zones, CSS::payloadOf(node));
            covered = r == 2;
        }
    }
    if (covered)
        return false;
    return forward(successor);
}

void CHPassedList::add(SymbolicState* state)
{
    requireSet();
    CSS::DiscreteKey key = css_->makeKey(state);
    CSS::Node* node = css_->find(key, ownColours_);
    dbm::fed_t& zones = state->getZone();
    // Leaves at most one zone, so storing the front one below is enough.
    zones.hullAll();
    if (node) {
        key.takeHandles(*node);
        const int32_t value = SymbolicState::evaluateValueFunction(state);
        const int32_t r = css_->relateAndEliminate(&zones, value, node);
        if (r == 2)
            return;
        // The widened zone needs the stored one before the node goes.
        if (r == 0)
            css_->convexUnion(&zones, CSS::payloadOf(node));
        // Taking the old node out before the hull is stored keeps one node per discrete state.
        css_->setColour(node, 0);
    }
    if (!zones.isEmpty())
        store(key, zones.front());
}
