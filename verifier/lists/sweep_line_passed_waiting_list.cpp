#include "verifier/lists/sweep_line_passed_waiting_list.h"

#include "verifier/lists/css_list_nodes.h"
#include "verifier/lists/progress_expression.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <cstdlib>
#include <utility>

namespace {

using key_t = CSSSweepLinePassedWaitingList::key_t;

using csslist::colourOf;

} // namespace

// ---- levels ------------------------------------------------------------------------------

CSSSweepLinePassedWaitingList::Level::Level(const ProgressVector& progress_,
                                            std::unique_ptr<StateOrder<key_t*>> order_,
                                            uint32_t persistent, uint32_t transient)
    : progress(progress_),
      order(std::move(order_)),
      transientColour(transient),
      persistentColour(persistent),
      colours{persistent, transient},
      transientColours{transient}
{
}

void CSSSweepLinePassedWaitingList::Level::discard(CSS& css)
{
    if (order) {
        key_t* k;
        while (order->pop(&k))
            css.endHold(CSS::nodeAt(k));
    }
    css.recolour(colours, 0);
    order.reset();
}

// ---- the list ----------------------------------------------------------------------------

CSSSweepLinePassedWaitingList::~CSSSweepLinePassedWaitingList()
{
    discardLevels();
    // The collector's records, the orders, the measures and the set go with
    // the bases and fields.
}

void CSSSweepLinePassedWaitingList::discardLevels()
{
    // A state taken and not yet released goes with its colour; nobody else
    // would free its node. Let go of first: with no node held, the set may
    // drop its states whole.
    if (currentKey_) {
        css_->endHold(CSS::nodeAt(currentKey_));
        currentKey_ = nullptr;
    }
    for (Level& level : levels_)
        level.discard(*css_);
    levels_.clear();
    current_ = levels_.end();
}

void CSSSweepLinePassedWaitingList::setSystem(const System* system)
{
    // Levels hold progress values of the old measures, whose number may
    // differ; the comparisons would read past them.
    if (!levels_.empty())
        discardLevels();
    progressExpressions_.clear();
    if (system)
        progressExpressions_ = progressExpressions(*system);
}

void CSSSweepLinePassedWaitingList::setColourStates(CSS* css)
{
    // The levels' colours and queued nodes belong to the old set.
    if (!levels_.empty())
        discardLevels();
    css_ = css;
}

void CSSSweepLinePassedWaitingList::setWaitingOrder(WaitingOrder order)
{
    prototype_ = makeStateOrder<key_t*>(order);
}

void CSSSweepLinePassedWaitingList::setPriority(CostFunction priority)
{
    if (prototype_)
        prototype_->setPriority(priority);
    for (Level& level : levels_)
        level.order->setPriority(priority);
    priorityFunction_ = priority;
}

void CSSSweepLinePassedWaitingList::setRandomise(base::RandomGenerator* random)
{
    if (prototype_)
        prototype_->setRandomise(random);
    for (Level& level : levels_)
        level.order->setRandomise(random);
    random_ = random;
}

void CSSSweepLinePassedWaitingList::setStatistics(StatisticsCollector* collector)
{
    setCollector(collector);
    if (collector) {
        collector->addStatistic({1, this, "Passed/Waiting set", "Size", "states", false, true, 1});
        collector->addStatistic({2, this, "Passed/Waiting set", "Load", "states", false, true, 1});
    }
}

void CSSSweepLinePassedWaitingList::setCostBound(int32_t best)
{
    costBound_ = best;
}

void CSSSweepLinePassedWaitingList::clear()
{
    discardLevels();
    costBound_ = noCostBound;
    // Without an order to clone or a set to take colours from, the list
    // stays unstarted.
    if (css_ && prototype_)
        current_ = insertLevel(levels_.end(), ProgressVector::bottomLike(progressExpressions_));
}

void CSSSweepLinePassedWaitingList::start()
{
    clear();
    if (levels_.empty())
        throw Bug("A sweep-line list was started without a waiting order or a colour state set");
    for (Level& level : levels_)
        level.start();
}

void CSSSweepLinePassedWaitingList::finish()
{
    clear();
    for (Level& level : levels_)
        level.finish();
}

void CSSSweepLinePassedWaitingList::requireStarted() const
{
    if (levels_.empty())
        throw Bug("A sweep-line list was used before it was started");
}

CSSSweepLinePassedWaitingList::Levels::iterator
CSSSweepLinePassedWaitingList::insertLevel(Levels::iterator before, const ProgressVector& progress)
{
    if (!prototype_)
        throw Bug("A sweep-line list has no waiting order to give a new level");
    std::unique_ptr<StateOrder<key_t*>> order = prototype_->clone();
    // A clone has default settings; a priority order needs the list's.
    order->setPriority(priorityFunction_);
    order->setRandomise(random_);
    const uint32_t persistent = css_->newColour();
    const uint32_t transient = css_->newColour();
    return levels_.emplace(before, progress, std::move(order), persistent, transient);
}

CSSSweepLinePassedWaitingList::Levels::iterator
CSSSweepLinePassedWaitingList::findLevel(SymbolicState* state)
{
    scratch_.evaluate(state, progressExpressions_);
    // At or ahead of the sweep line the level lies from the current one on;
    // behind it, before the current one.
    Levels::iterator at = levels_.begin();
    Levels::iterator end = current_;
    if (ProgressVector::allGreaterOrEqual(scratch_, current_->progress)) {
        at = current_;
        end = levels_.end();
    }
    while (at != end && !ProgressVector::allGreaterOrEqual(at->progress, scratch_))
        ++at;
    if (at != end && !ProgressVector::differs(at->progress, scratch_))
        return at;
    // Values of several measures need not be comparable, so the levels need
    // not lie in the order of their values, and a level of this value may
    // lie outside the part searched. A second level of the same value would
    // never see the states of the first: a state kept in one would be
    // stored anew in the other on every sweep, and the search never ends.
    for (Levels::iterator l = levels_.begin(); l != levels_.end(); ++l) {
        if (!ProgressVector::differs(l->progress, scratch_))
            return l;
    }
    Levels::iterator level = insertLevel(at, scratch_.copy());
    level->start();
    return level;
}

bool CSSSweepLinePassedWaitingList::put(Successor* successor) { return putState(successor, false); }

bool CSSSweepLinePassedWaitingList::putState(Successor* successor, bool hull)
{
    requireStarted();
    SymbolicState* q = successor->state.get();
    if (pruning_ && costBound_ < noCostBound && pruning_(q) >= costBound_)
        return false;
    dbm::fed_t& zones = q->getZone();
    // Nothing to store: forwarding would let a state without valuations
    // reach the property.
    if (zones.isEmpty())
        return false;
    if (hull)
        zones.hullAll();

    // After a get that answered false the next get starts at the first
    // level; a put in between files the state as that get will see it.
    if (current_ == levels_.end())
        current_ = levels_.begin();
    const Levels::iterator level = findLevel(q);
    bool behind = !ProgressVector::allGreaterOrEqual(level->progress, current_->progress);

    CSS::DiscreteKey key = css_->makeKey(q);
    const int32_t value = SymbolicState::evaluateValueFunction(q);
    CSS::Iterator it{&level->colours, css_->find(key, level->colours)};
    if (it.node)
        key.takeHandles(*it.node);
    while (it.node) {
        CSS::Node* node = it.node;
        css_->nextSameDiscrete(it);
        const int32_t r = css_->relateAndEliminate(&zones, value, node);
        if (r == 2 || r == 3)
            return false;
        if (r == 1 || (hull && r == 0)) {
            if (r == 0)
                css_->convexUnion(&zones, CSS::payloadOf(node));
            // What replaces a persistent state must survive the sweep too.
            if (colourOf(node) == level->persistentColour)
                behind = true;
            css_->setColour(node, 0);
        }
    }
    const uint32_t colour = behind ? level->persistentColour : level->transientColour;
    for (const dbm::zone_t& zone : zones) {
        key_t* k =
            csslist::storeKeyed(*css_, key, zone, colour, q->getTraceIndex(), q->getTraceFlag());
        CSS::Node* node = CSS::nodeAt(k);
        try {
            // The hull is the state's one zone.
            if (hull)
                level->order->push(q, k);
            else
                csslist::pushZone(*level->order, q, zone, k);
        } catch (...) {
            // Not queued, the node would stay in the set with nobody to
            // hand it out or let go of it.
            css_->setColour(node, 0);
            css_->endHold(node);
            throw;
        }
        // The hull is one zone.
        if (hull)
            break;
    }

    if (next)
        next->put(successor);
    return true;
}

bool CSSSweepLinePassedWaitingList::takeNext(SymbolicStateReference** out)
{
    while (current_ != levels_.end()) {
        Level& level = *current_;
        key_t* k;
        while (level.order->pop(&k)) {
            CSS::Node* node = CSS::nodeAt(k);
            if (colourOf(node) != 0) {
                currentKey_ = k;
                *out = this;
                return true;
            }
            // Covered while it waited.
            css_->endHold(node);
        }
        // The sweep has passed the level: its ordinary states will not be
        // met again but over a regress edge, and then they are persistent.
        css_->recolour(level.transientColours, 0);
        if (current_ == levels_.begin() || css_->getColourCount(level.persistentColour) > 0) {
            ++current_;
        } else {
            level.discard(*css_);
            current_ = levels_.erase(current_);
        }
    }
    return false;
}

bool CSSSweepLinePassedWaitingList::get(SymbolicStateReference** out)
{
    requireStarted();
    if (takeNext(out))
        return true;
    // A new sweep, for the states left behind the last one.
    current_ = levels_.begin();
    return takeNext(out);
}

void CSSSweepLinePassedWaitingList::getState(SymbolicState* out)
{
    csslist::retrieveKeyed(*css_, currentKey_, out);
}

void CSSSweepLinePassedWaitingList::release(bool remove)
{
    CSS::Node* node = csslist::takeReleased(currentKey_);
    if (remove && current_ != levels_.end() && colourOf(node) == current_->transientColour)
        css_->setColour(node, 0);
    css_->endHold(node);
}

uint32_t CSSSweepLinePassedWaitingList::size() const
{
    uint32_t n = 0;
    for (const Level& level : levels_)
        n += uint32_t(level.order->size());
    return n;
}

int32_t CSSSweepLinePassedWaitingList::getStatistic(int32_t id)
{
    switch (id) {
    case 1: {
        int32_t n = 0;
        for (const Level& level : levels_)
            n += css_->getColourCount(level.transientColour) +
                 css_->getColourCount(level.persistentColour);
        return n;
    }
    case 2:
        return int32_t(size());
    default:
        throw Bug("Unknown statistics ID");
    }
}
