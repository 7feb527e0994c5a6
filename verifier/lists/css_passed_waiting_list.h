// The passed/waiting list of the full-zone representations: its passed and
// waiting states live in the shared colour state set under two colours of
// its own, one node per zone, so a zone can be handed out, covered and
// removed on its own. A new state is related to both colours at once; what
// it covers leaves the set (a waiting node stays in the order with colour 0
// and is skipped when the order gives it back), what covers it leaves the
// state.
//
// In cost-optimal searches states whose lower cost bound cannot beat the best
// cost found so far are dropped on arrival, and some gets after a bound
// improves one pass over the whole set drops the stored ones too.
#ifndef KORVEN_VERIFIER_LISTS_CSS_PASSED_WAITING_LIST_H
#define KORVEN_VERIFIER_LISTS_CSS_PASSED_WAITING_LIST_H

#include "base/object.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_waiting_list.h"
#include "verifier/lists/state_order.h"
#include "verifier/lists/waiting_zones.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class System;

class CSSPassedWaitingList : public CompoundPassedWaitingList,
                             public AbstractStatisticsProvider,
                             public SymbolicStateReference
{
public:
    // What the list keeps behind the words of each node of the set; the set
    // and the orders name a node by the address of this payload.
    struct key_t
    {
        // The stored state's index in the trace store (-1: none).
        int32_t keyTraceIndex;
        // 1: the state stays stored as explored once taken out; 0: it is
        // dropped then.
        int32_t keyKeepWord;
        // The zone's matrix among the list's waiting zones (0: not kept).
        uint32_t keyZoneTicket;
    };

    // Walks every state stored under the list's two colours, in the set's
    // table order. Taking a state out of it changes nothing.
    class Enum : public pipeline::Source<SymbolicStateReference*>, public SymbolicStateReference
    {
    public:
        using SymbolicStateReference::release;

        Enum(CSS* css, const CSS::ColourSet* colours);
        bool get(SymbolicStateReference** out) override;
        void getState(SymbolicState* out) override;
        void release(bool remove) override { (void)remove; }

    private:
        CSS* css_; // the list holds it
        CSS::Iterator iterator_;
        key_t* current_ = nullptr;
    };

    // The best cost when none is known yet; a bound below it is finite.
    static constexpr int32_t noCostBound = 0x3fffffff;
    // Gets between the last improved bound and the prune of the stored states.
    static constexpr int32_t pruneDelay = 1000;

    // A new list, owned by the caller, with no set, order or collector yet:
    // An order and a set make it usable.
    static CSSPassedWaitingList* create() { return new CSSPassedWaitingList; }

    CSSPassedWaitingList(const CSSPassedWaitingList&) = delete;
    CSSPassedWaitingList& operator=(const CSSPassedWaitingList&) = delete;
    ~CSSPassedWaitingList() override;

    using SymbolicStateReference::release;

    // Stores under two new colours of the set, emptying the list first.
    void setColourStates(CSS* css);
    // A new order of that kind, which the list's waiting states then leave
    // by; what waited leaves the list.
    void setWaitingOrder(WaitingOrder order);
    // For the order, which reads it when it ranks by priority.
    void setPriority(CostFunction priority);
    // Bytes of waiting zones the list keeps in full from put to get, which
    // spares rebuilding them from a compact storage (0: none); what waited
    // leaves the list.
    void setWaitingZoneBudget(std::size_t bytes);
    const WaitingZones& waitingZones() const { return waitingZones_; }
    // A state whose lower cost bound cannot beat the best cost is dropped.
    void setPruning(CostFunction pruning) { pruning_ = pruning; }
    void setSystem(System* system) { system_ = system; }
    // Reports "Size" and "Load" to the collector.
    void setStatistics(StatisticsCollector* collector) override;
    void setCostBound(int32_t best) override;
    // True: the successor's state was stored (what stored states do not
    // cover of it) as waiting and forwarded. False: it was dropped and is
    // back in its system's pool. A list missing its set or order raises Bug
    // and leaves the state with the caller.
    bool put(Successor* successor) override;
    // The list itself stands for the state taken, until it is released.
    bool get(SymbolicStateReference** out) override;
    void getState(SymbolicState* out) override;
    void release(bool remove) override;
    // Waiting states.
    uint32_t size() const override;

    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() override;
    void clear() override;
    int32_t getStateCount() override;
    uint64_t comparisons() const override { return css_ ? css_->comparisonCount() : 0; }
    // 1: stored states ("Size"); 2: waiting states ("Load").
    int32_t getStatistic(int32_t id) override;

    // Drops every node of the set, of any list, whose cost bound cannot beat
    // the best cost.
    void pruneByCost();

    // Gets left before the prune; -1 when none is due.
    int32_t pruneCountdown() const { return pruneCountdown_; }

protected:
    CSSPassedWaitingList() = default;

    // Raises Bug unless the list has its set and its order.
    void requireSetAndOrder() const;
    // The key's kept zone, if any, is dropped; the list lets go of the node.
    void letGo(key_t* k);

    base::ObjectRef<CSS> css_;
    StateOrder<key_t*>* waitingOrder_ = nullptr; // one of the members
    key_t* currentKey_ = nullptr;
    CSS::ColourSet colours_;
    uint32_t passedColour_ = 0;
    uint32_t waitingColour_ = 0;
    System* system_ = nullptr;
    CostFunction pruning_ = nullptr;
    int32_t pruneCountdown_ = -1;
    int32_t costBound_ = noCostBound;
    WaitingZones waitingZones_;
};

#endif
