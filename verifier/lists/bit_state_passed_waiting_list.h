// The passed/waiting list of bit-state hashing: the waiting states are kept
// whole in the shared colour state set, under one colour of the list, but an
// explored state leaves the set and survives only as one bit of a table,
// chosen by a hash of the state. Memory is the table plus the states that
// wait. Two states whose hashes pick the same bit are taken for one, and the
// second is never explored: the search may miss states (an under-
// approximation).
//
// put relates a new state with the waiting states only and queues it; the
// bits are read when a state is taken out: one whose bit was set meanwhile
// leaves the set unexplored.
#ifndef KORVEN_VERIFIER_LISTS_BIT_STATE_PASSED_WAITING_LIST_H
#define KORVEN_VERIFIER_LISTS_BIT_STATE_PASSED_WAITING_LIST_H

#include "base/object.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/lists/bit_table.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_waiting_list.h"
#include "verifier/lists/state_order.h"

#include <cstdint>
#include <memory>

class CSSBitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                            public AbstractStatisticsProvider,
                                            public SymbolicStateReference
{
public:
    // What the order holds of a waiting state.
    struct Element
    {
        // The hash whose top bits pick the state's bit. The bit is taken
        // when it is read, so a state queued before the table changed size
        // still finds a bit of the table.
        uint32_t bitHash;
        // The state's keep flag (its first trace word).
        int32_t keepWord;
        // The address just past the words of the state's node: the list's
        // nodes carry no payload.
        void* nodeKey;
    };

    // The best cost when none is known yet; a bound below it is finite.
    static constexpr int32_t noCostBound = 0x3fffffff;

    // A new list, owned by the caller, with no set, order or collector yet:
    // an order and a set make it usable, start makes its table, which
    // finds room among the store's blocks too.
    static CSSBitStateHashingPassedWaitingList* create(base::PageBlockStore& pageBlocks)
    {
        return new CSSBitStateHashingPassedWaitingList(pageBlocks);
    }

    CSSBitStateHashingPassedWaitingList(const CSSBitStateHashingPassedWaitingList&) = delete;
    CSSBitStateHashingPassedWaitingList& operator=(const CSSBitStateHashingPassedWaitingList&) = delete;
    ~CSSBitStateHashingPassedWaitingList() override;

    using SymbolicStateReference::release;

    // Stores under a new colour of the set, emptying the list first.
    void setColourStates(CSS* css);
    // A new order of that kind; what waited leaves the list.
    void setWaitingOrder(WaitingOrder order);
    // For the order, which reads it when it ranks by priority.
    void setPriority(CostFunction priority);
    void setPruning(CostFunction pruning) { pruning_ = pruning; }
    // The table of 2^exponent bits; Bug outside the sizes a table takes.
    void setPassedSize(int32_t exponent);
    // Reports "Load" to the collector.
    void setStatistics(StatisticsCollector* collector) override;
    void setCostBound(int32_t best) override;
    // Starts the orders and makes the table when there is none.
    void start() override;
    // True: the state's zones that no waiting state covers were stored,
    // queued and forwarded. False: it was pruned by cost or covered, and is
    // back in its system's pool. A list missing its set or order raises Bug
    // and leaves the state with the caller.
    bool put(Successor* successor) override;
    // The next waiting state whose bit is clear; a waiting state whose bit
    // was set meanwhile leaves the set without being handed out.
    bool get(SymbolicStateReference** out) override;
    // The state's keep flag comes back; its trace index is -1: the list
    // keeps none.
    void getState(SymbolicState* out) override;
    // False sets the state's bit. Either way the node leaves the set: an
    // explored state is only its bit, a dropped one not even that.
    void release(bool remove) override;
    // Waiting states.
    uint32_t size() const override;

    // The explored states cannot be listed.
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() override { return nullptr; }
    void clear() override;
    // A trace index in every element would cost the memory that the list
    // exists to save.
    bool keepsTraceIndex() const override { return false; }
    // 1: waiting states ("Load").
    int32_t getStatistic(int32_t id) override;

    const BitTable& table() const { return table_; }

protected:
    explicit CSSBitStateHashingPassedWaitingList(base::PageBlockStore& pageBlocks) : table_(pageBlocks) {}

    // Raises Bug unless the list has its set and its order.
    void requireSetAndOrder() const;

    base::ObjectRef<CSS> css_;
    BitTable table_;
    StateOrder<Element>* waitingOrder_ = nullptr; // one of the members
    Element currentElement_{0, 0, nullptr};
    int32_t costBound_ = noCostBound;
    CostFunction pruning_ = nullptr;
    uint32_t waitingColour_ = 0;
    CSS::ColourSet colours_;
};

#endif
