// The passed/waiting lists of models with progress measures. States are
// grouped into levels by their progress value, and the list hands them out
// level by level. Once a level has no waiting state left, its states are
// deleted: exploration only moves forward in progress, so they would only be
// met again over an edge that lowers the progress (a regress edge). A state
// reached over such an edge lies behind the sweep line; it is kept for good
// (persistent) and explored in a later sweep, which starts again at the
// first level once the current one has passed the last. So the set holds
// only the levels ahead of the sweep and the persistent states.
//
// Each level has its own waiting order, a clone of the order the list was
// configured with, and two colours of the shared set: one for its ordinary
// (transient) states and one for its persistent states.
#ifndef KORVEN_VERIFIER_LISTS_SWEEP_LINE_PASSED_WAITING_LIST_H
#define KORVEN_VERIFIER_LISTS_SWEEP_LINE_PASSED_WAITING_LIST_H

#include "base/object.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/system/progress_vector.h"
#include "verifier/lists/css.h"
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/lists/passed_waiting_list.h"
#include "verifier/lists/state_order.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class CSSSweepLinePassedWaitingList : public PassedWaitingList,
                                      public AbstractStatisticsProvider,
                                      public SymbolicStateReference
{
public:
    // The node payload of the full-zone list: trace index and keep word.
    using key_t = CSSPassedWaitingList::key_t;

    // The states of one progress value.
    struct Level
    {
        Level(const ProgressVector& progress, std::unique_ptr<StateOrder<key_t*>> order,
              uint32_t persistent, uint32_t transient);

        void start() { order->start(); }
        void finish() { order->finish(); }
        // Lets go of every queued key and takes the level's states out of
        // the set; the order is deleted.
        void discard(CSS& css);

        ProgressVector progress;
        std::unique_ptr<StateOrder<key_t*>> order;
        uint32_t transientColour;
        uint32_t persistentColour;
        // Both colours: what find and recolour filter by.
        CSS::ColourSet colours;
        // The transient colour alone, for closing the level.
        CSS::ColourSet transientColours;
    };
    using Levels = std::list<Level>;

    // Above every bound a search finds; below it a bound is finite.
    static constexpr int32_t noCostBound = 0x3fffffff;

    // A new list, owned by the caller, with no order, set or measures and no
    // level: an order and a set make it
    // startable, and put and get need a start.
    static CSSSweepLinePassedWaitingList* create() { return new CSSSweepLinePassedWaitingList; }

    CSSSweepLinePassedWaitingList(const CSSSweepLinePassedWaitingList&) = delete;
    CSSSweepLinePassedWaitingList& operator=(const CSSSweepLinePassedWaitingList&) = delete;
    ~CSSSweepLinePassedWaitingList() override;

    using SymbolicStateReference::release;

    // The progress measures of the system; the levels made so far go.
    void setSystem(const System* system);
    // The set the levels take their colours from; the levels made so far go.
    void setColourStates(CSS* css);
    // The kind of order each level's waiting states leave by.
    void setWaitingOrder(WaitingOrder order);
    // For the orders of every level, now and later.
    void setPriority(CostFunction priority);
    void setRandomise(base::RandomGenerator* random);
    void setPruning(CostFunction pruning) { pruning_ = pruning; }
    // Reports "Size" and "Load" to the collector.
    void setStatistics(StatisticsCollector* collector) override;
    void setCostBound(int32_t best) override;
    // Empties the list to one bottom level and starts its order. Raises Bug
    // without an order or a set.
    void start() override;
    // Empties the list; no state of it stays in the set.
    void finish() override;

    // True: what stored states of its level do not cover of the state was
    // stored and queued, and the successor forwarded. False: the state was
    // dropped (pruned, covered or without zone) and is back in its pool.
    // Raises Bug before the first start, leaving the state with the caller.
    bool put(Successor* successor) override;
    // The list stands for the state taken until it is released. Restarts
    // once at the first level when the sweep has passed the last.
    bool get(SymbolicStateReference** out) override;
    void getState(SymbolicState* out) override;
    // A persistent state stays whatever remove says; a transient one kept
    // goes when its level is closed.
    void release(bool remove) override;
    // Waiting keys of every level, also those of nodes removed meanwhile.
    uint32_t size() const override;

    // The list cannot walk its states and counts none: states kept from an
    // earlier query are not there to be found.
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() override
    {
        return nullptr;
    }
    void clear() override;
    // 1: stored states of every level ("Size"); 2: size() ("Load").
    int32_t getStatistic(int32_t id) override;

    // In sweep order; empty before the first start.
    const Levels& levels() const { return levels_; }
    // The level being explored; levels().end() when a sweep has passed the
    // last level.
    Levels::const_iterator currentLevel() const { return current_; }

protected:
    CSSSweepLinePassedWaitingList() = default;

    // The put of both variants; the convex-hull one stores one zone, the
    // hull of what the state and the stored states of its level hold.
    bool putState(Successor* successor, bool hull);

private:
    // The level of the state's progress value, made when missing.
    Levels::iterator findLevel(SymbolicState* state);
    Levels::iterator insertLevel(Levels::iterator before, const ProgressVector& progress);
    // The next waiting state from the current level onwards.
    bool takeNext(SymbolicStateReference** out);
    void discardLevels();
    void requireStarted() const;

    key_t* currentKey_ = nullptr;
    std::unique_ptr<StateOrder<key_t*>> prototype_;
    base::ObjectRef<CSS> css_;
    std::vector<ExpressionRef> progressExpressions_;
    Levels levels_;
    Levels::iterator current_ = levels_.end();
    int32_t costBound_ = noCostBound;
    CostFunction pruning_ = nullptr;
    // What the priority settings were, for the orders of levels made later.
    CostFunction priorityFunction_ = nullptr;
    base::RandomGenerator* random_ = nullptr;
    // The progress value of the state being put; kept to reuse its storage.
    ProgressVector scratch_;
};

// Stores the convex hull of a state and the stored states of its level that
// it overlaps: one node per discrete state and level.
class CHSweepLinePassedWaitingList : public CSSSweepLinePassedWaitingList
{
public:
    static CHSweepLinePassedWaitingList* create() { return new CHSweepLinePassedWaitingList; }

    bool put(Successor* successor) override { return putState(successor, true); }

protected:
    CHSweepLinePassedWaitingList() = default;
};

#endif
