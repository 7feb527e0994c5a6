#include "verifier/lists/bit_state_passed_waiting_list.h"

#include "verifier/lists/css_list_nodes.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <cstdlib>

namespace {

using csslist::colourOf;

} // namespace

CSSBitStateHashingPassedWaitingList::~CSSBitStateHashingPassedWaitingList()
{
    // The table goes with its field: zeroing it first would only touch every
    // page of it.
    table_.free();
    clear();
}

void CSSBitStateHashingPassedWaitingList::setColourStates(CSS* css)
{
    if (css_ && waitingOrder_)
        clear();
    css_ = css;
    colours_.clear();
    waitingColour_ = 0;
    if (css_) {
        waitingColour_ = css_->newColour();
        colours_ = {waitingColour_};
    }
}

void CSSBitStateHashingPassedWaitingList::setWaitingOrder(WaitingOrder order)
{
    if (css_ && waitingOrder_)
        clear();
    std::unique_ptr<StateOrder<Element>> made = makeStateOrder<Element>(order);
    waitingOrder_ = made.get();
    members.add(made.release());
}

void CSSBitStateHashingPassedWaitingList::setPriority(CostFunction priority)
{
    if (waitingOrder_)
        waitingOrder_->setPriority(priority);
}

void CSSBitStateHashingPassedWaitingList::setPassedSize(int32_t exponent)
{
    table_.resize(exponent);
}

void CSSBitStateHashingPassedWaitingList::setStatistics(StatisticsCollector* collector)
{
    setCollector(collector);
    if (collector)
        collector->addStatistic({1, this, "Passed/Waiting set", "Load", "states", false, true, 1});
}

void CSSBitStateHashingPassedWaitingList::setCostBound(int32_t best)
{
    // Explored states are not stored, so there is nothing to prune: the
    // bound only filters new states.
    costBound_ = best;
}

void CSSBitStateHashingPassedWaitingList::start()
{
    CompoundPassedWaitingList::start();
    table_.allocate();
}

void CSSBitStateHashingPassedWaitingList::requireSetAndOrder() const
{
    csslist::requireSetAndOrder(css_.get(), waitingOrder_);
}

bool CSSBitStateHashingPassedWaitingList::put(Successor* successor)
{
    requireSetAndOrder();
    SymbolicState* q = successor->state.get();
    CSS::DiscreteKey key{};
    // Only waiting states are in the set: an explored one is only its bit,
    // read when the state is taken out.
    if (!csslist::admitUncovered(*css_, colours_, pruning_, costBound_, noCostBound, q, &key))
        return false;
    dbm::fed_t& zones = q->getZone();
    const uint32_t h = bitstate::discreteHash(q, key.locationsHash);
    zones.unshare();

    for (const dbm::zone_t& zone : zones) {
        CSS::Node* node = css_->allocateNode(0);
        try {
            css_->storeState(key, &zone, waitingColour_, node);
        } catch (...) {
            css_->freeNode(node);
            throw;
        }
        const Element element{bitstate::zoneHash(zone, h), q->getTraceFlag(), CSS::payloadOf(node)};
        try {
            csslist::pushZone(*waitingOrder_, q, zone, element);
        } catch (...) {
            // Not queued, the node would stay in the set with nobody to
            // hand it out or let go of it.
            css_->setColour(node, 0);
            css_->endHold(node);
            throw;
        }
    }

    if (next)
        next->put(successor);
    return true;
}

bool CSSBitStateHashingPassedWaitingList::get(SymbolicStateReference** out)
{
    requireSetAndOrder();
    if (!table_.allocated())
        throw Bug("A bit-state passed/waiting list was used before it was started");
    Element element;
    while (waitingOrder_->pop(&element)) {
        CSS::Node* node = CSS::nodeAt(element.nodeKey);
        const uint32_t colour = colourOf(node);
        if (colour == waitingColour_) {
            if (!table_.test(table_.indexOf(element.bitHash))) {
                currentElement_ = element;
                *out = this;
                return true;
            }
            // A state with the same bit was explored while this one waited:
            // this one counts as explored too, and like every explored state
            // it keeps no node.
            css_->setColour(node, 0);
        }
        css_->endHold(node);
    }
    return false;
}

void CSSBitStateHashingPassedWaitingList::getState(SymbolicState* out)
{
    if (!currentElement_.nodeKey)
        throw Bug("A state was read from a passed/waiting list before one was taken");
    css_->retrieveState(currentElement_.nodeKey, out);
    out->setTraceFlag(currentElement_.keepWord);
    out->setTraceIndex(-1);
}

void CSSBitStateHashingPassedWaitingList::release(bool remove)
{
    if (!currentElement_.nodeKey)
        throw Bug("A passed/waiting list released a state before one was taken");
    // A new table size after start frees the table until the next start.
    if (!remove && !table_.allocated())
        throw Bug("A bit-state passed/waiting list was used before it was started");
    CSS::Node* node = CSS::nodeAt(currentElement_.nodeKey);
    currentElement_.nodeKey = nullptr;
    if (!remove)
        table_.set(table_.indexOf(currentElement_.bitHash));
    if (colourOf(node) != 0)
        css_->setColour(node, 0);
    css_->endHold(node);
}

uint32_t CSSBitStateHashingPassedWaitingList::size() const
{
    return css_ ? uint32_t(css_->getColourCount(waitingColour_)) : 0;
}

int32_t CSSBitStateHashingPassedWaitingList::getStatistic(int32_t id)
{
    if (id != 1)
        throw Bug("Unknown statistics ID");
    return int32_t(size());
}

void CSSBitStateHashingPassedWaitingList::clear()
{
    // The waiting nodes and the taken one are the list's holds: when they
    // are all the set's and the set's nodes all the list's, the set drops
    // them with the rest, none of them visited.
    if (css_ && waitingOrder_ &&
        css_->dropWholeIfHeldBy(colours_,
                                int64_t(waitingOrder_->size()) + (currentElement_.nodeKey ? 1 : 0))) {
        waitingOrder_->clear();
        currentElement_.nodeKey = nullptr;
    }
    if (waitingOrder_) {
        Element element;
        while (waitingOrder_->pop(&element))
            css_->endHold(CSS::nodeAt(element.nodeKey));
    }
    if (css_) {
        // A state taken and not yet released goes with its colour. Let go of
        // first: with no node held, the set may drop its states whole.
        if (currentElement_.nodeKey)
            css_->endHold(CSS::nodeAt(currentElement_.nodeKey));
        css_->recolour(colours_, 0);
    }
    currentElement_.nodeKey = nullptr;
    table_.clear();
    costBound_ = noCostBound;
}
