// The small stages of the robust reachability search: the element of its
// stacks, the stack of pending transitions, the copy handed to the query and
// the sink that ends the forward steps of a cycle acceleration.
#ifndef KORVEN_VERIFIER_CHECKER_ROBUST_STAGES_H
#define KORVEN_VERIFIER_CHECKER_ROBUST_STAGES_H

#include <cstdint>
#include <vector>

#include "base/pipeline.h"
#include "verifier/system/successor.h"

// A successor with what the robust search inherits along its path. It is a
// Successor first, so every stage that takes a Successor takes a pointer to
// one; the depth-first stack reads the rest back from that pointer.
struct RSuccessor : Successor
{
    // Transitions enumerated together with this one from the same source.
    uint32_t siblings = 1;
    // How often this element may close a cycle through the same transition
    // before it is dropped.
    uint32_t revisitBound = 1;
    // The source state closed a cycle when it was pushed.
    bool parentOnCycle = false;
};

// The transitions waiting on the search path, newest first out. A state's
// transitions arrive one by one from the transition stage and become
// available together at its end marker, so that each knows its number of
// siblings; the last one enumerated is expanded first.
class RWaitingStack : public pipeline::Buffer<Successor, RSuccessor>
{
public:
    // An element holds what its successor had: a state of the path lent, or
    // one of its own (the restart stack's enlarged states), which goes back
    // to its pool when the element is dropped.
    RWaitingStack() = default;
    RWaitingStack(const RWaitingStack&) = delete;
    RWaitingStack& operator=(const RWaitingStack&) = delete;
    ~RWaitingStack() override { clear(); }

    // A transition joins the pending ones with the inherited bound; the end
    // marker (the empty transition) moves them onto the stack and resets
    // the inherited values. Always true.
    bool put(Successor* successor) override;
    // Elements on the stack; pending ones do not count.
    uint32_t size() const override { return uint32_t(stack_.size()); }
    // Moves the newest element into *out, its state with it; false when the
    // stack is empty.
    bool get(RSuccessor* out) override;
    // Puts an element straight onto the stack; its transition must be
    // interned.
    void push(RSuccessor element) { stack_.push_back(std::move(element)); }
    // Empties the stack and the pending elements.
    void clear();

    // Written by the depth-first stack when it pushes a state, read by that
    // state's transitions.
    uint32_t inheritedBound = 1;
    bool inheritedOnCycle = false;

private:
    std::vector<RSuccessor> stack_;
    std::vector<RSuccessor> pending_;
};

// Hands the stages behind it a copy of each state, so that what keeps a
// satisfying state (the stop sink) does not take the one on the search path.
class StateDuplicator : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The copy carries the transition and the constraint; answers the next
    // stage's answer.
    bool put(Successor* successor) override;
};

// Accepts everything and takes nothing: the end of a pipeline whose caller
// reads the successor back after the put.
class DummySink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor*) override { return true; }
};

#endif
