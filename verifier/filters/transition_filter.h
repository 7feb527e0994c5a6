// The first stage of every exploration: the enabled discrete transitions of a
// state, one Successor each, then the end-of-state marker. Searches, traces
// and the simulator all show transitions in the order this stage makes them:
// edges without synchronisation by process and edge order, then channel by
// channel in ascending number, then the marker.
//
// Conventions every stage downstream relies on:
// - an edge's synchronisation expression yields 0 (no synchronisation), +n
//   (emits on channel n) or -n (receives on channel n); channel n is entry
//   n of the channel table;
// - a transition lists the emitting edge first, then for a binary channel
//   the receiver, for a broadcast one receiver per other process that has an
//   enabled one, in ascending process index;
// - the transition of an emitted Successor is this stage's buffer, valid
//   only during the put; the marker's is empty.
#ifndef KORVEN_VERIFIER_FILTERS_TRANSITION_FILTER_H
#define KORVEN_VERIFIER_FILTERS_TRANSITION_FILTER_H

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "base/pipeline.h"
#include "verifier/system/successor.h"

class Edge;
class FilterConfiguration;
class Process;
class SymbolicState;
class System;

class TransitionFilter : public pipeline::AbstractFilter<SymbolicState, Successor>
{
public:
    // The stage enumerates the transitions of this system's states.
    explicit TransitionFilter(System* system);
    TransitionFilter(const TransitionFilter&) = delete;
    TransitionFilter& operator=(const TransitionFilter&) = delete;
    ~TransitionFilter() override;

    // Sizes every list for the system; may run again.
    void start() override;
    // Every emitted successor borrows the state; the marker hands it on, so
    // put's answer is the marker's. Downstream answers before it do not stop
    // the enumeration. A state that no stage takes from the marker goes back
    // to its pool, also when an exception passes. A lending stage owns
    // nothing: the state stays the caller's on every path, and the marker
    // only lends it too.
    // SuccessorException "$Combinatorial_explosion_caused_overflow" when one
    // sender has more than 2^32 - 1 receiver combinations.
    bool put(SymbolicState* state) override;
    // For a caller whose depth-first path keeps the states it explores; the
    // stages after this one must then take nothing from the marker. The
    // factories set it from the setup.
    void setLending(bool lending) { lending_ = lending; }

    // Whether an edge with this synchronisation value may take part.
    virtual bool acceptSync(int32_t value);

protected:
    // A run of list entries that belong to one process.
    struct Group
    {
        Edge* const* first;
        uint32_t count;
        int32_t process;
        uint32_t chosen; // the edge of the combination being emitted
    };

    // Empties the arrays of an earlier start and takes the counts of the
    // system.
    void reset();
    // Builds the edge pool and the begin and end pointers of channelCount
    // sender lists of the given capacities, followed by channelCount
    // receiver lists (their capacities may be all zero).
    void layoutLists(const std::vector<uint32_t>& senderCapacity,
                     const std::vector<uint32_t>& receiverCapacity);
    // Appends the edge to the list of channel |value| (index |value| - 1) of
    // the arrays; Bug when the channel is outside the table or the list is
    // full, which only a compiled channel set that misses a value can cause.
    void append(Edge** begin[], Edge** end[], int32_t value, Edge* edge);
    // Splits the list [first, last) into runs of one process each, leaving
    // out the process skip; answers the number of runs written to groups.
    uint32_t group(Edge* const* first, Edge* const* last, int32_t skip);
    // Terminates the buffer after length edges and hands it to the next
    // stage; answers the next stage's answer.
    bool emit(Successor& successor, SymbolicState* state, uint32_t length);
    // Emits, for every combination of one edge from each of the first count
    // groups, the edges after the prefix edges already in the buffer; the
    // lowest group varies fastest. SuccessorException when there are more
    // than 2^32 - 1.
    void emitCombinations(Successor& successor, uint32_t prefix, uint32_t count,
                          SymbolicState* state, int32_t channel);
    [[noreturn]] void overflow(SymbolicState* state, int32_t channel);
    // The enumeration up to the marker.
    virtual void enumerate(SymbolicState* state, Successor& successor);

    base::ObjectRef<System> system;
    uint32_t processCount = 0;
    uint32_t channelCount = 0;
    // The most receiving edges of one location on one channel; the bound of a
    // process's share of a broadcast.
    uint32_t maxReceivers = 0;
    // Every per-channel list in one array: the sender lists of channels 1 to
    // channelCount, then the receiver lists in the same order. Entry n of a
    // begin array is where list n + 1 starts; entry channelCount is where the
    // next kind starts, so each list ends where the next begins.
    std::vector<Edge*> edgePool;
    std::vector<Edge**> senderBegin;
    std::vector<Edge**> senderEnd;
    std::vector<Edge**> receiverBegin;
    std::vector<Edge**> receiverEnd;
    std::vector<Edge*> transitionBuffer;
    // Scratch of a synchronisation over several processes: one run per
    // process.
    std::vector<Group> groups;
    std::vector<Process*> processes;
    // The channel table's broadcast flags by n - 1, read once per start.
    std::vector<char> broadcasts;
    bool lending_ = false;
};

struct StageSetup;

pipeline::Connectable* createTransitionFilter(FilterConfiguration* configuration, const char* name,
                                              const StageSetup& setup);

#endif
