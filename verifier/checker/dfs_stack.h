// The search path of the liveness search: one entry per state from the
// initial state to the state being expanded. A successor that repeats the
// discrete part of a state on the path may close a cycle; the stack decides
// exactly, on zones, whether that cycle can be taken again and again, and
// either reports it or pushes the successor.
#ifndef KORVEN_VERIFIER_CHECKER_DFS_STACK_H
#define KORVEN_VERIFIER_CHECKER_DFS_STACK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/pipeline.h"
#include "dbm/fed.h"
#include "verifier/checker/entry_pool.h"
#include "verifier/checker/time_passage.h"
#include "verifier/system/successor.h"
#include "verifier/system/intrusive_hash_table.h"
#include "verifier/system/system.h"

class PassedList;
class SymbolicState;

// One record of the cycle test: a state of the path, the transition that
// led into it with that transition's extra constraint, and the part of its
// zone from which the rest of the cycle can still be followed.
struct PathStep
{
    Transition transition;
    ExpressionRef constraint;
    SymbolicState* state; // not owned
    dbm::fed_t zone;
};

// The hash by which the depth-first stacks find the entries of a discrete
// part: the locations, then the compared cells (the integer variables and
// the meta cells a later step may read); the other meta cells and the zone
// stay out. The location numbers are gathered in the caller's scratch.
uint32_t discreteHash(const SymbolicState& state, std::vector<int32_t>& locations);

class DFSStack : public pipeline::AbstractFilter<Successor, std::pair<int32_t, int32_t>>
{
public:
    struct Entry : IntrusiveEntry
    {
        SymbolicState* state;     // owned while the entry exists
        Transition transition;    // interned; the empty one for the initial state
        ExpressionRef constraint; // the successor's extra constraint
        Entry* below;
    };

    // The passed list receives what pop removes; it is not owned.
    explicit DFSStack(PassedList* passed);
    DFSStack(const DFSStack&) = delete;
    DFSStack& operator=(const DFSStack&) = delete;
    // Gives every state still on the stack back to its pool.
    ~DFSStack() override;

    // Reports (stack state's trace index, successor's trace index) to the
    // next stage when the successor closes a cycle with a state on the path,
    // and then leaves the successor's state with the caller; otherwise the
    // successor becomes the top and the stack keeps its state, which the
    // successor goes on showing. Always true.
    bool put(Successor* successor) override;
    // Whether the path from the entry up to the top, closed by the
    // successor (whose discrete part is the entry's), can be repeated for
    // ever.
    bool closesCycle(Entry* entry, Successor* successor);

    bool empty() const { return top_ == nullptr; }
    // The state of the top entry; the stack must not be empty.
    SymbolicState* top() const { return top_->state; }
    // Removes the top entry; its state goes to the passed list and then
    // back to its pool.
    void pop();
    // Removes every entry; the states only go back to their pools.
    void clear();

    Entry* topEntry() const { return top_; }
    const IntrusiveHashTable& getTable() const { return table_; }
    uint32_t discreteHash(const SymbolicState& state) { return ::discreteHash(state, locations_); }
    // Records of the cycle test: only ever non-empty during one.
    std::size_t pathLength() const { return path_.size(); }

private:

    IntrusiveHashTable table_;
    Entry* top_ = nullptr;
    PassedList* passed_;
    EntryPool<Entry> pool_;
    // Scratch of the cycle test and the hash, kept at their largest size.
    std::vector<PathStep> path_;
    std::vector<int32_t> locations_;
    StoppedClocks stopped_;
};

#endif
