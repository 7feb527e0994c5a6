// How a symbolic search reached each state: a tree of steps, each the
// transition taken and the step before it. A state carries the index of the
// step that produced it, and its trace is read back by walking the parents to
// the root. Steps and traces hold transitions only, as bare pointers into the
// transition table of their system, which lives as long as the system; the
// states of a trace are computed again by replaying its transitions.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_TRACE_STORE_H
#define KORVEN_VERIFIER_CHECKER_COMMON_TRACE_STORE_H

#include "base/object.h"
#include "base/pipeline.h"
#include "verifier/system/successor.h"
#include "verifier/system/transition.h"

#include <cstdint>
#include <memory>
#include <vector>

// A sequence of transitions with a cursor.
class Trace : public base::Object
{
public:
    // Puts the cursor on the first transition.
    virtual void rewind() = 0;
    // Moves the cursor one on; nothing at the end.
    virtual void next() = 0;
    virtual int32_t size() const = 0;
    // The transition at the cursor, read only while not at the end.
    virtual Transition current() const = 0;
    // Whether the cursor is past the last transition.
    virtual bool atEnd() const = 0;
};

using TraceRef = base::ObjectRef<Trace>;

class TraceStore : public base::Object
{
public:
    // Appends a step and answers its index: the number of steps before it.
    // The parent is -1 for a root, otherwise a step already stored.
    virtual int32_t add(Transition transition, int32_t parent) = 0;
    // Removes the newest step; its index is given to the next one added.
    virtual void removeLast() = 0;
    // The step before step i; -1 for a root.
    virtual int32_t getParent(int32_t i) const = 0;
    // The transitions from the root down to step i (none for a root); -1
    // gives the trace without steps.
    virtual TraceRef getTrace(int32_t i) const = 0;
    // The transitions after step `from` down to step `to`, which must descend
    // from it. Out-of-range indices, a `to` of -1 and equal indices give the
    // trace without steps.
    virtual TraceRef createTrace(int32_t from, int32_t to) const = 0;
};

// Steps live in fixed blocks that are allocated as the store grows and kept
// until it is destroyed: an add never moves a step, and add/removeLast pairs
// at a block boundary allocate nothing after the first time.
class MemoryTraceStore : public TraceStore
{
public:
    struct Step
    {
        // Null for a root.
        Transition transition;
        int32_t parent;
    };

    static constexpr int32_t blockShift = 12;
    static constexpr int32_t blockSize = 1 << blockShift;

    int32_t add(Transition transition, int32_t parent) override;
    void removeLast() override;
    int32_t getParent(int32_t i) const override;
    TraceRef getTrace(int32_t i) const override;
    TraceRef createTrace(int32_t from, int32_t to) const override;
    // Whether the steps from i up lead to a root. Where a search took a
    // state from a list that kept no trace index, its successors' steps
    // hang from -1 without a root: their trace would start in the middle.
    bool reachesRoot(int32_t i) const;

    int32_t stepCount() const { return count_; }
    const Step& step(int32_t i) const { return blocks_[std::size_t(i >> blockShift)][i & (blockSize - 1)]; }

private:
    std::vector<std::unique_ptr<Step[]>> blocks_;
    int32_t count_ = 0;
};

// The trace without steps.
class NullTrace : public Trace
{
public:
    void rewind() override {}
    void next() override {}
    int32_t size() const override { return 0; }
    Transition current() const override { return emptyTransition(); }
    bool atEnd() const override { return true; }
};

// A trace copied out of a store; it stays valid when the store changes.
class MTSTrace : public Trace
{
public:
    // The transitions in trace order; the cursor starts on the first.
    explicit MTSTrace(std::vector<Transition> transitions) : transitions_(std::move(transitions)) {}

    void rewind() override { cursor_ = 0; }
    void next() override;
    int32_t size() const override { return int32_t(transitions_.size()); }
    // Past the end, the empty transition rather than a read beyond the copy.
    Transition current() const override;
    bool atEnd() const override { return cursor_ >= transitions_.size(); }

private:
    std::vector<Transition> transitions_;
    std::size_t cursor_ = 0;
};

// A trace of one transition.
class OneStepTrace : public Trace
{
public:
    explicit OneStepTrace(Transition transition) : transition_(transition) {}

    void rewind() override { done_ = false; }
    void next() override { done_ = true; }
    int32_t size() const override { return 1; }
    Transition current() const override { return transition_; }
    bool atEnd() const override { return done_; }

private:
    Transition transition_;
    bool done_ = false;
};

// The steps of one trace followed by those of another. Both parts are meant
// to have steps (concatTraces makes sure of it); the new trace is rewound.
class ConcatTrace : public Trace
{
public:
    ConcatTrace(TraceRef first, TraceRef second);

    void rewind() override;
    void next() override;
    int32_t size() const override { return first_->size() + second_->size(); }
    Transition current() const override;
    bool atEnd() const override { return current_.isNull(); }

private:
    TraceRef first_;
    TraceRef second_;
    // The part being read, or none past the end.
    TraceRef current_;
};

// The two traces joined; a part without steps is left out, so an empty
// first gives the second itself and an empty second the first itself.
TraceRef concatTraces(TraceRef first, TraceRef second);

// Records every successor that passes through it as a step of the store,
// whose parent is the step of the successor's predecessor, and makes the
// new step the state's trace index. A successor refused further down takes
// its step back out, so the store holds only what the search kept.
class TraceStoreFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // Takes its own handle of the store; a stage without one records
    // nothing and must stay out of every chain.
    explicit TraceStoreFilter(TraceStore* store) : store_(store) {}
    bool put(Successor* successor) override;

private:
    base::ObjectRef<TraceStore> store_;
};

class FilterConfiguration;
struct StageSetup;

// The registry's factory of "tracestore-filter": a stage with the setup's
// store and no next stage.
pipeline::Connectable* createTraceStoreFilter(FilterConfiguration* configuration, const char* name,
                                              const StageSetup& setup);

#endif
