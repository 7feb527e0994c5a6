// The stage at the end of a search pipeline: it keeps every symbolic state
// it accepted, the explored (passed) ones and those still to be explored
// (waiting), drops a new state that stored states cover, forwards each state
// it accepts to the next stage, and hands the waiting states out again one at
// a time in the order of its waiting order.
#ifndef KORVEN_VERIFIER_LISTS_PASSED_WAITING_LIST_H
#define KORVEN_VERIFIER_LISTS_PASSED_WAITING_LIST_H

#include "base/object.h"
#include "base/pipeline.h"
#include "verifier/system/successor.h"

#include <cstdint>
#include <memory>

class StatisticsCollector;
class SymbolicState;

// A stored state taken out of a list: read it with getState, then end the
// use with release before the next state is taken.
class SymbolicStateReference : public base::Object
{
public:
    // The reference count's release stays reachable beside release(bool).
    using base::Object::release;

    // Rebuilds the stored state into the caller's state, its two trace words
    // included as far as the list keeps them.
    virtual void getState(SymbolicState* out) = 0;
    // False keeps the state stored as explored; true drops it.
    virtual void release(bool remove) = 0;
};

class PassedWaitingList : public pipeline::Generator<Successor>,
                          public pipeline::Buffer<Successor, SymbolicStateReference*>
{
public:
    using pipeline::Generator<Successor>::connect;
    // Accepted successors go on to this stage; its answer is not read.
    void connect(pipeline::Sink<Successor>* sink) override { next = sink; }

    // A new source of every stored state, or null for a list that cannot
    // enumerate. It walks the list as it is: the caller drains it before
    // putting anything new.
    virtual std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() = 0;
    // Forgets every stored and waiting state and any cost bound.
    virtual void clear() = 0;
    // Stored states, passed and waiting; 0 for a list that does not count.
    virtual int32_t getStateCount() { return 0; }
    // The cost of the best find so far: a list that prunes by cost drops
    // what cannot beat it. The others ignore it.
    virtual void setCostBound(int32_t best) { (void)best; }
    // Where a list that reports its size reports it; null: nowhere.
    virtual void setStatistics(StatisticsCollector* collector) { (void)collector; }
    // Refinement of an over-approximating list; nothing in the others.
    virtual void replace(SymbolicState* state) { (void)state; }
    virtual void remove(SymbolicState* state) { (void)state; }
    // Whether a state taken out carries the trace index it was put with.
    // Without it the steps of a trace cannot be linked, and a search
    // records none.
    virtual bool keepsTraceIndex() const { return true; }
    // The zones the list has compared with one another since it was made:
    // what a search costs beside its states. 0 for a list that compares
    // none.
    virtual uint64_t comparisons() const { return 0; }

protected:
    void disconnect(pipeline::Sink<Successor>* sink) override
    {
        if (next == sink)
            next = nullptr;
    }

    pipeline::Sink<Successor>* next = nullptr; // not owned
};

// A list whose waiting orders are its members: they get the set-up calls,
// and are deleted with the list.
class CompoundPassedWaitingList : public PassedWaitingList
{
public:
    void start() override { members.start(); }
    void finish() override { members.finish(); }

protected:
    pipeline::ConnectableCollection members;
};

#endif
