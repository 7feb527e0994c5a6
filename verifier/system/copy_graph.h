#ifndef KORVEN_VERIFIER_SYSTEM_COPY_GRAPH_H
#define KORVEN_VERIFIER_SYSTEM_COPY_GRAPH_H

#include <cstdint>
#include <vector>

#include "verifier/system/copy_offsets.h"

class ExtrapolationInfo;
class System;

// The clock copies of a system as a graph over clocks: an arc from each
// clock an edge reads to each clock it may write (an edge that sets a clock
// counts as copying into it every clock it reads), with the offsets its
// copies may add. An arc is repeatable when its edge lies on a loop of its
// process: only such arcs can be taken again and again in one run. Built
// once per model, in time linear in the arcs.
//
// The bounds analysis carries a constant of a clock back over every arc
// into it, moved by the offset. Along a repeatable loop of arcs that takes
// from a clock that would never end for any constant; along one that adds
// to it, for a difference of clocks. Elsewhere a run passes each edge off a
// loop at most once, which bounds what the copies add: the ceilings below
// say by how much, so that the analysis may cut whatever a pass makes
// beyond them, which no run needs.
class CopyGraph
{
public:
    // From the processes' edges and the locations' own bounds: each process
    // must have listed its edges and gathered its locations' bounds.
    void build(const System& system);
    bool empty() const { return clocks_ == 0; }

    // Whether the constants of info reach a loop that moves them for ever:
    // any constant of a clock that a taking loop's values flow into, or a
    // difference with a clock that an adding loop's values flow into.
    bool unbounded(const ExtrapolationInfo& info) const;

    // By clock, the largest constant a run can need there for the bounds of
    // the model, with those of query when given; a difference of two clocks
    // needs no more than the sum of theirs. And the differences the model
    // and query compare, with how far the copies of a run may move one:
    // what the model's offsets add up to, whatever its constants.
    CopyLimits limits(const ExtrapolationInfo* query) const;

    // Steps taken by the builds and the bounds passes that used this graph:
    // grows with the model's size, not with its constants.
    uint64_t work() const { return work_; }
    void addWork(uint64_t steps) const { work_ += steps; }

private:
    struct Arc
    {
        int32_t target = 0;
        // The offsets of the repeatable copies, and whether there are any.
        bool repeatable = false;
        int32_t lowest = 0;
        int32_t highest = 0;
        // The copies off any loop: how many, what they may move in all,
        // and the most one of them may move.
        int64_t once = 0;
        int64_t onceMoves = 0;
        int64_t widest = 0;
    };

    void addArc(int32_t source, int32_t target, int32_t lowest, int32_t highest, bool repeatable);
    // Strongly connected components over the arcs keep(arc) holds: one
    // number per clock, in the order the search ends them, so that every
    // component is numbered after each one it reaches.
    template <typename Keep>
    std::vector<int32_t> components(Keep keep, int32_t& count) const;
    void finish();
    static void gather(const ExtrapolationInfo& info, std::vector<int64_t>& largest);
    static void gatherDifferences(const ExtrapolationInfo& info, std::vector<int32_t>& values);
    // By component, the largest constant its clocks can need, from the
    // largest each is compared with.
    std::vector<int64_t> reach(const std::vector<int64_t>& largest) const;

    int32_t clocks_ = 0;
    std::vector<std::vector<Arc>> out_;
    // By clock: in which component of all arcs, the components in the order
    // they end (every component after those it reaches).
    std::vector<int32_t> component_;
    std::vector<std::vector<int32_t>> members_;
    // By component: what a run may add inside it.
    std::vector<int64_t> growth_;
    // By clock: whether the values of a taking (adding) repeatable loop flow
    // into it.
    std::vector<char> takes_;
    std::vector<char> adds_;
    // By clock: the largest constant the model's own bounds compare it with.
    std::vector<int64_t> own_;
    // The differences the model's own bounds compare.
    std::vector<int32_t> ownDifferences_;
    // What the copies of the edges off the loops of their processes may move
    // a constant, an edge at a time, in all; whether one on a loop moves it.
    int64_t onceMoves_ = 0;
    bool repeatedMoves_ = false;
    mutable uint64_t work_ = 0;
};

#endif
