/*
 * Stores the steps of a search as a tree in fixed-size blocks and reads paths back by following
 * parent indices. TraceStoreFilter::put adds a step for each successor and leaves its index in the
 * state, where it serves as the parent of a later step. getTrace and createTrace collect
 * transitions from a step upwards and reverse them into a copy, and ConcatTrace plays two traces
 * in turn.
 */
#include "verifier/checker/common/trace_store.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <algorithm>
#include <climits>
#include <new>

int32_t MemoryTraceStore::add(Transition transition, int32_t parent)
{
    // A parent at or past the new step would make the parent walks of the
    // traces loop or read outside the store.
    if (parent < -1 || parent >= count_)
        throw Bug("Invalid parent in call to MemoryTraceStore::add");
    // Equality means that every block is full: 4096 steps in one block call for a second. After a
    // removeLast the count is lower, so the block already there is used again.
    if (std::size_t(count_) == blocks_.size() * blockSize) {
        // Indices are 32-bit: the store is full long before memory is.
        if (count_ > INT32_MAX - blockSize)
            throw std::bad_alloc();
        blocks_.emplace_back(new Step[blockSize]);
    }
    const int32_t index = count_++;
    // Index 5000, for example, lies in block 5000 >> 12 = 1 at slot 5000 & 4095 = 904.
    Step& s = blocks_[std::size_t(index >> blockShift)][index & (blockSize - 1)];
    s.transition = transition;
    s.parent = parent;
    return index;
}

void MemoryTraceStore::removeLast()
{
    if (count_ == 0)
        throw Bug("MemoryTraceStore::removeLast on an empty store");
    // No remaining step can name the removed one as its parent, since add accepts only parents
    // with a lower index.
    --count_;
}

int32_t MemoryTraceStore::getParent(int32_t i) const
{
    if (i < 0 || i >= count_)
        throw Bug("Invalid argument in call to MemoryTraceStore::getParent");
    return step(i).parent;
}

bool MemoryTraceStore::reachesRoot(int32_t i) const
{
    if (i < 0 || i >= count_)
        return false;
    // Ends because each parent index is lower than its step's.
    while (step(i).parent != -1)
        i = step(i).parent;
    return step(i).transition == nullptr;
}

TraceRef MemoryTraceStore::getTrace(int32_t i) const
{
    if (i == -1)
        return TraceRef(new NullTrace);
    if (i < -1 || i >= count_)
        throw Bug("Invalid argument in call to MemoryTraceStore::getTrace");
    std::vector<Transition> transitions;
    // The step with parent -1 ends the walk and its transition is left out. With steps 0, 1 and 2
    // in a chain from root 0, getTrace(2) collects those of 2 and 1, then reverses them.
    for (const Step* s = &step(i); s->parent != -1; s = &step(s->parent))
        transitions.push_back(s->transition);
    std::reverse(transitions.begin(), transitions.end());
    return TraceRef(new MTSTrace(std::move(transitions)));
}

TraceRef MemoryTraceStore::createTrace(int32_t from, int32_t to) const
{
    // A negative `to` other than -1 is as far out of range as one past the
    // end: it names no step either.
    if (to < 0 || from == to || from >= count_ || to >= count_)
        return TraceRef(new NullTrace);
    std::vector<Transition> transitions;
    // In a chain 0, 1, 2, 3, createTrace(1, 3) collects the transitions of 3 and 2 and stops when
    // to becomes 1, so that of from itself is not included.
    do {
        const Step& s = step(to);
        // The walk ran out of parents without meeting from, so to does not descend from it.
        if (s.parent == -1)
            throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
        transitions.push_back(s.transition);
        to = s.parent;
    } while (to != from);
    std::reverse(transitions.begin(), transitions.end());
    return TraceRef(new MTSTrace(std::move(transitions)));
}

void MTSTrace::next()
{
    if (cursor_ < transitions_.size())
        ++cursor_;
}

Transition MTSTrace::current() const
{
    return cursor_ < transitions_.size() ? transitions_[cursor_] : emptyTransition();
}

ConcatTrace::ConcatTrace(TraceRef first, TraceRef second)
    : first_(std::move(first)), second_(std::move(second))
{
    rewind();
}

void ConcatTrace::rewind()
{
    first_->rewind();
    second_->rewind();
    current_ = first_;
}

void ConcatTrace::next()
{
    if (current_.isNull())
        return;
    current_->next();
    if (!current_->atEnd())
        return;
    // rewind also reset second_, so it is entered at its first transition. With parts of 2 and 1
    // steps, the second call switches to second_ and the third clears current_, which atEnd
    // reports.
    if (current_ == first_)
        current_ = second_;
    else
        current_ = nullptr;
}

Transition ConcatTrace::current() const
{
    return current_ ? current_->current() : emptyTransition();
}

TraceRef concatTraces(TraceRef first, TraceRef second)
{
    // ConcatTrace starts on its first part without checking that it has steps, so empty parts must
    // be kept out here.
    if (first->size() > 0 && second->size() > 0)
        return TraceRef(new ConcatTrace(std::move(first), std::move(second)));
    if (first->size() > 0)
        return first;
    return second;
}

bool TraceStoreFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    // The successor's transition is the producer's buffer; the step
    // outlives it.
    const int32_t index = store_->add(
        state->DiscreteState::getSystem()->internTransition(successor->transition),
        state->getTraceIndex());
    // The add above has read the old index as the parent, so it can be replaced now, before the
    // next stage sees the state.
    state->setTraceIndex(index);
    if (next->put(successor))
        return true;
    // Takes back the newest step, so a later stage that refuses the successor must leave no steps
    // of its own in the store.
    store_->removeLast();
    return false;
}

pipeline::Connectable* createTraceStoreFilter(FilterConfiguration*, const char*,
                                              const StageSetup& setup)
{
    return new TraceStoreFilter(setup.traceStore);
}
