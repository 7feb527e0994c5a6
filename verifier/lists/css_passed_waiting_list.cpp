#include "verifier/lists/css_passed_waiting_list.h"

#include "verifier/lists/css_list_nodes.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <cstdlib>

namespace {

using csslist::colourOf;
using csslist::keyOf;

} // namespace

// ---- enumeration -------------------------------------------------------------------------

CSSPassedWaitingList::Enum::Enum(CSS* css, const CSS::ColourSet* colours)
    : css_(css), iterator_(css->firstInColours(*colours))
{
}

bool CSSPassedWaitingList::Enum::get(SymbolicStateReference** out)
{
    if (!iterator_.node)
        return false;
    current_ = keyOf(iterator_.node);
    css_->nextInColours(iterator_);
    *out = this;
    return true;
}

void CSSPassedWaitingList::Enum::getState(SymbolicState* out)
{
    if (!current_)
        throw Bug("A state was read from an enumeration before one was taken");
    css_->retrieveState(current_, out);
    out->setTraceIndex(current_->keyTraceIndex);
    out->setTraceFlag(current_->keyKeepWord);
}

// ---- the list ----------------------------------------------------------------------------

CSSPassedWaitingList::~CSSPassedWaitingList()
{
    clear();
    // The members (the orders), the collector's records and the set go with
    // the bases and fields.
}

void CSSPassedWaitingList::setColourStates(CSS* css)
{
    // The nodes stored so far belong to the old set.
    if (css_ && waitingOrder_)
        clear();
    css_ = css;
    colours_.clear();
    if (css_) {
        passedColour_ = css_->newColour();
        waitingColour_ = css_->newColour();
        colours_ = {passedColour_, waitingColour_};
    }
}

void CSSPassedWaitingList::setWaitingOrder(WaitingOrder order)
{
    if (css_ && waitingOrder_)
        clear();
    std::unique_ptr<StateOrder<key_t*>> made = makeStateOrder<key_t*>(order);
    StateOrder<key_t*>* const added = made.get();
    // The members delete the order when they have no room for it: until they
    // hold it, the list keeps the order it had.
    members.add(made.release());
    waitingOrder_ = added;
}

void CSSPassedWaitingList::setWaitingZoneBudget(std::size_t bytes)
{
    if (css_ && waitingOrder_)
        clear();
    waitingZones_ = WaitingZones(bytes);
}

void CSSPassedWaitingList::setPriority(CostFunction priority)
{
    if (waitingOrder_)
        waitingOrder_->setPriority(priority);
}

void CSSPassedWaitingList::setStatistics(StatisticsCollector* collector)
{
    setCollector(collector);
    if (collector) {
        collector->addStatistic({1, this, "Passed/Waiting set", "Size", "states", false, true, 1});
        collector->addStatistic({2, this, "Passed/Waiting set", "Load", "states", false, true, 1});
    }
}

void CSSPassedWaitingList::setCostBound(int32_t best)
{
    costBound_ = best;
    if (costBound_ < noCostBound)
        pruneCountdown_ = pruneDelay;
}

void CSSPassedWaitingList::requireSetAndOrder() const
{
    csslist::requireSetAndOrder(css_.get(), waitingOrder_);
}

bool CSSPassedWaitingList::put(Successor* successor)
{
    requireSetAndOrder();
    SymbolicState* q = successor->state.get();
    CSS::DiscreteKey key{};
    if (!csslist::admitUncovered(*css_, colours_, pruning_, costBound_, noCostBound, q, &key))
        return false;
    dbm::fed_t& zones = q->getZone();
    // The zones stored below are the state's own, not those of a federation
    // it shares with the stage that made it.
    zones.unshare();

    for (const dbm::zone_t& zone : zones) {
        key_t* k = csslist::storeKeyed(*css_, key, zone, waitingColour_, q->getTraceIndex(),
                                       q->getTraceFlag());
        try {
            k->keyZoneTicket = waitingZones_.keep(zone);
            csslist::pushZone(*waitingOrder_, q, zone, k);
        } catch (...) {
            // Not queued, the node would stay in the set with nobody to
            // hand it out or let go of it.
            CSS::Node* node = CSS::nodeAt(k);
            css_->setColour(node, 0);
            letGo(k);
            throw;
        }
    }

    if (next)
        next->put(successor);
    return true;
}

bool CSSPassedWaitingList::get(SymbolicStateReference** out)
{
    requireSetAndOrder();
    // The count stops at -1, so however many gets follow it never wraps.
    if (pruneCountdown_ >= 0 && pruneCountdown_-- == 0)
        pruneByCost();

    key_t* k;
    while (waitingOrder_->pop(&k)) {
        CSS::Node* node = CSS::nodeAt(k);
        if (colourOf(node) == waitingColour_) {
            currentKey_ = k;
            *out = this;
            return true;
        }
        // Covered or pruned while it waited.
        letGo(k);
    }
    return false;
}

void CSSPassedWaitingList::getState(SymbolicState* out)
{
    const bool kept = currentKey_ && currentKey_->keyZoneTicket != 0;
    csslist::retrieveKeyed(*css_, currentKey_, out,
                           kept ? waitingZones_.matrix(currentKey_->keyZoneTicket) : nullptr,
                           waitingZones_.dimension());
}

void CSSPassedWaitingList::letGo(key_t* k)
{
    waitingZones_.drop(k->keyZoneTicket);
    k->keyZoneTicket = 0;
    css_->endHold(CSS::nodeAt(k));
}

void CSSPassedWaitingList::release(bool remove)
{
    if (currentKey_) {
        waitingZones_.drop(currentKey_->keyZoneTicket);
        currentKey_->keyZoneTicket = 0;
    }
    CSS::Node* node = csslist::takeReleased(currentKey_);
    if (colourOf(node) != 0) {
        if (remove) {
            css_->setColour(node, 0);
        } else {
            // An explored state keeps no meta variables.
            css_->dropMetaVariables(CSS::payloadOf(node));
            css_->setColour(node, passedColour_);
        }
    }
    css_->endHold(node);
}

uint32_t CSSPassedWaitingList::size() const
{
    return css_ ? uint32_t(css_->getColourCount(waitingColour_)) : 0;
}

int32_t CSSPassedWaitingList::getStateCount()
{
    return css_ ? css_->getColourCount(passedColour_) + css_->getColourCount(waitingColour_) : 0;
}

int32_t CSSPassedWaitingList::getStatistic(int32_t id)
{
    switch (id) {
    case 1:
        return getStateCount();
    case 2:
        return int32_t(size());
    default:
        throw Bug("Unknown statistics ID");
    }
}

std::unique_ptr<pipeline::Source<SymbolicStateReference*>> CSSPassedWaitingList::enumerate()
{
    // Without colours of its own the walk would match every node of the set.
    if (!css_)
        throw Bug("A passed/waiting list was enumerated without a colour state set");
    return std::make_unique<Enum>(css_.get(), &colours_);
}

void CSSPassedWaitingList::clear()
{
    // The waiting nodes and the taken one are the list's holds: when they
    // are all the set's and the set's nodes all the list's, the set drops
    // them with the rest, none of them visited.
    if (css_ && waitingOrder_ &&
        css_->dropWholeIfHeldBy(colours_, int64_t(waitingOrder_->size()) + (currentKey_ ? 1 : 0))) {
        waitingOrder_->clear();
        waitingZones_.clear();
        currentKey_ = nullptr;
    }
    if (waitingOrder_) {
        key_t* k;
        while (waitingOrder_->pop(&k))
            letGo(k);
    }
    if (css_) {
        // A state taken and not yet released goes with its colour. Let go of
        // first: with no node held, the set may drop its states whole.
        if (currentKey_)
            letGo(currentKey_);
        css_->recolour(colours_, 0);
    }
    currentKey_ = nullptr;
    costBound_ = noCostBound;
    pruneCountdown_ = -1;
}

void CSSPassedWaitingList::pruneByCost()
{
    // Without a function or a finite bound no node can go: the pass would
    // only read them.
    if (!pruning_ || costBound_ >= noCostBound)
        return;
    if (!system_)
        throw Bug("A passed/waiting list pruned by cost without a system");
    const CSS::ColourSet every;
    CSS::Iterator it = css_->firstInColours(every);
    PooledState scratch(SymbolicState::allocate(system_));
    while (it.node) {
        CSS::Node* node = it.node;
        css_->nextInColours(it);
        css_->retrieveState(CSS::payloadOf(node), scratch.get());
        if (pruning_(scratch.get()) >= costBound_)
            css_->setColour(node, 0);
    }
}
