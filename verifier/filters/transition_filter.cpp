/*
 * Turns a symbolic state into its enabled discrete transitions and closes the run with an empty
 * marker. start walks the edges of the processes once to bound how many can meet on a channel, and
 * lays sender and receiver lists of those sizes into one pool. For a state, put calls enumerate,
 * which emits unsynchronised edges as it finds them, sorts the others into the lists, then pairs
 * senders with receivers or combines them for a broadcast. The emissions share one Successor
 * record and one edge buffer, overwritten each time. start must run before put, and again if the
 * system's edges or channels change.
 */
#include "verifier/filters/transition_filter.h"

#include <algorithm>
#include <sstream>

#include <boost/format.hpp>

#include "base/exceptions.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace {

// An edge without a synchronisation expression synchronises on nothing.
int32_t syncValue(Edge* edge, SymbolicState* state)
{
    Expression* sync = edge->getSync().get();
    return sync ? sync->evaluate(state) : 0;
}

int32_t processOf(const Edge* edge) { return edge->getSource()->getProcessIndex(); }

// The process's current location is the edge's source.
bool fromCommitted(const Edge* edge) { return edge->getSource()->isCommitted(); }

} // namespace

TransitionFilter::TransitionFilter(System* system) : system(system) {}

TransitionFilter::~TransitionFilter() = default;

// The base stage refuses no value. enumerate asks once the guard holds and before the edge is
// listed or emitted, so an override that refuses 0 drops unsynchronised edges too.
bool TransitionFilter::acceptSync(int32_t) { return true; }

void TransitionFilter::reset()
{
    // The begin and end arrays point into this pool, so they are emptied along with it and stay
    // empty until layoutLists fills them.
    edgePool.clear();
    senderBegin.clear();
    senderEnd.clear();
    receiverBegin.clear();
    receiverEnd.clear();
    transitionBuffer.clear();
    groups.clear();
    processes.clear();
    processCount = uint32_t(system->getProcessCount());
    const ChannelTable& channels = system->getChannels();
    channelCount = uint32_t(channels.count());
    maxReceivers = 0;
    for (uint32_t p = 0; p < processCount; ++p)
        processes.push_back(system->getProcess(int32_t(p)));
    broadcasts.clear();
    for (uint32_t n = 1; n <= channelCount; ++n)
        broadcasts.push_back(channels.get(int32_t(n)).broadcast ? 1 : 0);
}

// Example with two channels: sender capacities 2 and 1 and receiver capacities 1 and 0 give a pool
// of 5. The sender lists begin at 0 and 2, with 3 as closing entry; the receiver lists begin at 3
// and 4, with 4 as closing entry.
void TransitionFilter::layoutLists(const std::vector<uint32_t>& senderCapacity,
                                   const std::vector<uint32_t>& receiverCapacity)
{
    std::size_t total = 0;
    for (uint32_t c : senderCapacity)
        total += c;
    for (uint32_t c : receiverCapacity)
        total += c;
    // One spare entry, so that the pool has an address even when no edge
    // synchronises and every list pointer is a valid one.
    edgePool.assign(total + 1, nullptr);
    Edge** at = edgePool.data();
    const auto lay = [&at, this](std::vector<Edge**>& begin, std::vector<Edge**>& end,
                                 const std::vector<uint32_t>& capacity) {
        begin.assign(channelCount + 1, nullptr);
        end.assign(channelCount, nullptr);
        for (uint32_t i = 0; i < channelCount; ++i) {
            begin[i] = at;
            end[i] = at;
            at += capacity[i];
        }
        // append reads begin[n] as the limit of list n, so the last list needs this extra entry as
        // well.
        begin[channelCount] = at;
    };
    lay(senderBegin, senderEnd, senderCapacity);
    if (!receiverCapacity.empty())
        lay(receiverBegin, receiverEnd, receiverCapacity);
    // The longest transition is a broadcast with one edge from each process plus the closing null,
    // hence processCount + 1. The floor of 3 leaves room for a binary pair and its null.
    transitionBuffer.assign(std::max<std::size_t>(processCount + 1, 3), nullptr);
    groups.assign(processCount, Group{});
}

// A process is in one location at a time, so it needs room only for its busiest location. If it
// has two edges sending on channel 3 in one location and one in another, it adds 2 to that
// channel's capacity, not 3.
void TransitionFilter::start()
{
    reset();
    // S(p, n) and R(p, n): the most edges of one location of p that can emit
    // (receive) on channel n. Counters are cleared through the edges that set
    // them, so a model with many channels and locations costs its edges, not
    // their product.
    const uint32_t c = channelCount;
    std::vector<uint32_t> senders(c), receivers(c);       // capacities, by n - 1
    std::vector<uint32_t> locSend(c), locReceive(c);      // one location's counts
    std::vector<uint32_t> procSend(c), procReceive(c);    // one process's maxima
    // Stores the channel number in n and answers whether it lies in 1 to c. The subtraction is
    // unsigned because negating the smallest int32_t would overflow.
    const auto index = [c](int32_t v, uint32_t& n) {
        n = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
        return n >= 1 && n <= c;
    };
    for (Process* process : processes) {
        const int32_t locations = process->getLocationCount();
        for (int32_t t = 0; t < locations; ++t) {
            const std::vector<EdgeRef>& edges = process->getOutgoingEdges(t);
            uint32_t n;
            for (const EdgeRef& edge : edges)
                for (int32_t v : edge->getChannelValues())
                    if (index(v, n))
                        ++(v > 0 ? locSend : locReceive)[n - 1];
            // The second walk folds this location's counts into the process's maxima and zeroes
            // them for the next location. An edge that repeats a value finds 0, which leaves the
            // maximum alone.
            for (const EdgeRef& edge : edges) {
                for (int32_t v : edge->getChannelValues()) {
                    if (!index(v, n))
                        continue;
                    std::vector<uint32_t>& count = v > 0 ? locSend : locReceive;
                    std::vector<uint32_t>& most = v > 0 ? procSend : procReceive;
                    most[n - 1] = std::max(most[n - 1], count[n - 1]);
                    count[n - 1] = 0;
                }
            }
        }
        // Runs after the maxima of the whole process are known. The first edge that names a
        // channel adds the maximum to its capacity and zeroes it, so later edges on the same
        // channel add 0.
        for (int32_t t = 0; t < locations; ++t) {
            for (const EdgeRef& edge : process->getOutgoingEdges(t)) {
                for (int32_t v : edge->getChannelValues()) {
                    uint32_t n;
                    if (!index(v, n))
                        continue;
                    std::vector<uint32_t>& most = v > 0 ? procSend : procReceive;
                    std::vector<uint32_t>& capacity = v > 0 ? senders : receivers;
                    if (v < 0)
                        maxReceivers = std::max(maxReceivers, most[n - 1]);
                    capacity[n - 1] += most[n - 1];
                    most[n - 1] = 0;
                }
            }
        }
    }
    layoutLists(senders, receivers);
}

void TransitionFilter::append(Edge** begin[], Edge** end[], int32_t v, Edge* edge)
{
    const uint32_t n = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    // The range tests must come first: with n at 0 or beyond the table, the pointer comparison
    // would read outside the arrays.
    if (n == 0 || n > channelCount || end[n - 1] == begin[n])
        throw Bug(boost::format("Synchronisation value %1% outside the channel set of its edge") % v);
    *end[n - 1]++ = edge;
}

// Relies on the edges of one process standing next to each other, which holds because enumerate
// fills the lists process by process. Entries of processes 1, 1, 2, 4 with skip 2 give two runs:
// process 1 with 2 edges and process 4 with 1.
uint32_t TransitionFilter::group(Edge* const* first, Edge* const* last, int32_t skip)
{
    uint32_t count = 0;
    for (Edge* const* e = first; e != last; ++e) {
        const int32_t p = processOf(*e);
        if (p == skip)
            continue;
        if (count > 0 && groups[count - 1].process == p) {
            ++groups[count - 1].count;
        } else {
            groups[count++] = Group{e, 1, p, 0};
        }
    }
    return count;
}

bool TransitionFilter::emit(Successor& successor, SymbolicState* state, uint32_t length)
{
    transitionBuffer[length] = nullptr;
    // A stage may have written into the record: each emission starts afresh.
    successor.state = PooledState::lend(state);
    successor.transition = transitionBuffer.data();
    // A condition written downstream belongs to the previous transition and must not travel with
    // this one.
    if (successor.condition)
        successor.condition = nullptr;
    return next->put(&successor);
}

void TransitionFilter::emitCombinations(Successor& successor, uint32_t prefix, uint32_t count,
                                        SymbolicState* state, int32_t channel)
{
    // The product is tested after each factor. Before a step it is at most 2^32 - 1 and the factor
    // is 32 bits wide, so the 64-bit multiplication cannot wrap. With no groups it stays 1: the
    // prefix is emitted alone, once.
    uint64_t combinations = 1;
    for (uint32_t g = 0; g < count; ++g) {
        combinations *= groups[g].count;
        if (combinations > UINT32_MAX)
            overflow(state, channel);
    }
    for (uint32_t g = 0; g < count; ++g) {
        groups[g].chosen = 0;
        transitionBuffer[prefix + g] = groups[g].first[0];
    }
    // An odometer over the groups, the lowest one turning fastest: the same
    // order as counting k up and taking k's digits in the groups' bases.
    for (;;) {
        // Groups of 2 and 3 edges are emitted as (0,0), (1,0), (0,1), (1,1), (0,2), (1,2); then
        // both digits roll over, g reaches count and the loop ends.
        emit(successor, state, prefix + count);
        uint32_t g = 0;
        for (; g < count; ++g) {
            Group& turning = groups[g];
            if (++turning.chosen < turning.count) {
                transitionBuffer[prefix + g] = turning.first[turning.chosen];
                break;
            }
            turning.chosen = 0;
            transitionBuffer[prefix + g] = turning.first[0];
        }
        if (g == count)
            return;
    }
}

// Raised before the sender's first combination is emitted, though transitions enumerated earlier
// have already gone downstream.
void TransitionFilter::overflow(SymbolicState* state, int32_t channel)
{
    std::ostringstream text;
    state->print(text);
    throw SuccessorException(text.str().c_str(), system->getChannels().get(channel).name.c_str(),
                             "$Combinatorial_explosion_caused_overflow");
}

bool TransitionFilter::put(SymbolicState* state)
{
    // Every emission only borrows the state: until the marker it is this
    // stage's, unless it is lent.
    PooledState owner(lending_ ? nullptr : state);
    Successor successor{PooledState::lend(state), transitionBuffer.data(), {}};
    enumerate(state, successor);
    // The marker hands the state on; when no stage takes it, it goes back
    // with the record.
    transitionBuffer[0] = nullptr;
    // Ownership moves into the record only now, after enumerate: emit overwrites successor.state
    // each time, and an exception before this point must still find the state in owner.
    successor.state = lending_ ? PooledState::lend(state) : std::move(owner);
    successor.transition = transitionBuffer.data();
    if (successor.condition)
        successor.condition = nullptr;
    return next->put(&successor);
}

void TransitionFilter::enumerate(SymbolicState* state, Successor& successor)
{
    // Pulling the ends back to the begins empties the lists without touching the pool; entries
    // left from the previous state lie past the ends and are not read.
    std::copy_n(senderBegin.data(), channelCount, senderEnd.data());
    std::copy_n(receiverBegin.data(), channelCount, receiverEnd.data());
    const bool committed = state->inCommittedLocation(-1);
    bool sent = false;
    for (uint32_t p = 0; p < processCount; ++p) {
        const Location* location = state->getLocation(int32_t(p));
        const bool here = location->isCommitted();
        for (const EdgeRef& ref : processes[p]->getOutgoingEdges(location->getTemplateNumber())) {
            Edge* edge = ref.get();
            // The synchronisation expression is evaluated only for an edge whose guard holds, so a
            // guard can protect what the expression reads.
            if (!edge->evaluateIntegerGuard(state))
                continue;
            const int32_t v = syncValue(edge, state);
            if (!acceptSync(v))
                continue;
            // Synchronising edges are listed even if they leave an uncommitted location while the
            // state is committed: a partner from a committed location can still make the
            // transition legal, which is known only once they are combined.
            if (v < 0) {
                append(receiverBegin.data(), receiverEnd.data(), v, edge);
            } else if (v > 0) {
                append(senderBegin.data(), senderEnd.data(), v, edge);
                sent = true;
            } else if (!committed || here) {
                transitionBuffer[0] = edge;
                emit(successor, state, 1);
            }
        }
    }
    // Receivers alone make no transition, so without a sender the walk over the channels is
    // skipped.
    if (!sent)
        return;
    for (uint32_t i = 0; i < channelCount; ++i) {
        Edge* const* sendFirst = senderBegin[i];
        Edge* const* sendLast = senderEnd[i];
        if (sendFirst == sendLast)
            continue;
        Edge* const* receiveFirst = receiverBegin[i];
        Edge* const* receiveLast = receiverEnd[i];
        const int32_t n = int32_t(i + 1);
        if (!broadcasts[i]) {
            for (Edge* const* s = sendFirst; s != sendLast; ++s) {
                const int32_t from = processOf(*s);
                const bool sendsCommitted = fromCommitted(*s);
                for (Edge* const* r = receiveFirst; r != receiveLast; ++r) {
                    if (processOf(*r) == from)
                        continue;
                    // In a committed state one of the two edges leaving a committed location is
                    // enough.
                    if (committed && !sendsCommitted && !fromCommitted(*r))
                        continue;
                    transitionBuffer[0] = *s;
                    transitionBuffer[1] = *r;
                    emit(successor, state, 2);
                }
            }
            continue;
        }
        for (Edge* const* s = sendFirst; s != sendLast; ++s) {
            // The runs are rebuilt for each sender because the process left out changes with it. A
            // count of 0 is no obstacle: a broadcast does not wait for receivers.
            const uint32_t count = group(receiveFirst, receiveLast, processOf(*s));
            bool allowed = !committed || fromCommitted(*s);
            // The first edge speaks for its run, as the edges of one process here leave the same
            // current location. If only the second receiving process is committed, the loop stops
            // after g = 1 with the broadcast allowed.
            for (uint32_t g = 0; g < count && !allowed; ++g)
                allowed = fromCommitted(groups[g].first[0]);
            if (!allowed)
                continue;
            transitionBuffer[0] = *s;
            emitCombinations(successor, 1, count, state, n);
        }
    }
}

// Reads only the setup, not the configuration or the name. The new stage has empty lists until
// start is called.
pipeline::Connectable* createTransitionFilter(FilterConfiguration*, const char*,
                                              const StageSetup& setup)
{
    auto* stage = new TransitionFilter(&setup.requireSystem());
    stage->setLending(setup.lending);
    return stage;
}
