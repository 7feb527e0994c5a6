/*
 * Enumerates the transitions of a state in which all processes listing a shared channel must move
 * together. start sizes the edge lists for the worst case and works out which channels are shared
 * and how many processes list each. For a state, enumerate emits edges that act alone at once and
 * gathers the rest by channel; a second pass groups them by process and emits the combinations of
 * each channel that may fire. start must run first, since enumerate writes into the lists without
 * growing them.
 */
#include "verifier/filters/csp_transition_filter.h"

#include <algorithm>

#include <boost/format.hpp>

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace {

// A process's CSP set may be shorter than the channel table, or empty when
// it lists nothing.
uint32_t wordOf(const std::vector<uint32_t>& set, std::size_t w)
{
    return w < set.size() ? set[w] : 0;
}

// Bit n of the set stands for channel n, so channel 37 is bit 5 of word 1.
bool lists(const Process* process, uint32_t channel)
{
    return (wordOf(process->getCspChannels(), channel / 32) >> (channel % 32)) & 1u;
}

} // namespace

void CSPTransitionFilter::start()
{
    reset();
    // S(p, n): the most edges of one location of p that can take part on
    // channel n; counters are cleared through the edges that set them.
    const uint32_t c = channelCount;
    // These are indexed by channel number minus one, while the bit sets and listingCount use the
    // number itself.
    std::vector<uint32_t> capacity(c), local(c), most(c);
    for (Process* process : processes) {
        const int32_t locations = process->getLocationCount();
        for (int32_t t = 0; t < locations; ++t) {
            const std::vector<EdgeRef>& edges = process->getOutgoingEdges(t);
            for (const EdgeRef& edge : edges)
                for (int32_t v : edge->getChannelValues())
                    if (v > 0 && uint32_t(v) <= c)
                        ++local[uint32_t(v) - 1];
            for (const EdgeRef& edge : edges) {
                for (int32_t v : edge->getChannelValues()) {
                    if (v > 0 && uint32_t(v) <= c) {
                        // The first edge on a channel carries the full count into the maximum and
                        // clears it; later edges on that channel see 0 and change nothing.
                        // Locations with 2 and 3 edges on a channel thus give 3.
                        most[uint32_t(v) - 1] = std::max(most[uint32_t(v) - 1], local[uint32_t(v) - 1]);
                        local[uint32_t(v) - 1] = 0;
                    }
                }
            }
        }
        for (int32_t t = 0; t < locations; ++t) {
            for (const EdgeRef& edge : process->getOutgoingEdges(t)) {
                for (int32_t v : edge->getChannelValues()) {
                    if (v > 0 && uint32_t(v) <= c) {
                        maxReceivers = std::max(maxReceivers, most[uint32_t(v) - 1]);
                        // A process is in one location at a time, so its largest count is all it
                        // can add to a channel's list. Clearing the entry makes it count once per
                        // process.
                        capacity[uint32_t(v) - 1] += most[uint32_t(v) - 1];
                        most[uint32_t(v) - 1] = 0;
                    }
                }
            }
        }
    }
    layoutLists(capacity, {});

    // A bit is shared once a second process sets it: the OR over all pairs
    // of processes of the AND of their sets, in one pass.
    const std::size_t words = (std::size_t(c) + 32) / 32;
    std::vector<uint32_t> once(words, 0);
    sharedChannels.assign(words, 0);
    listingCount.assign(std::size_t(c) + 1, 0);
    for (Process* process : processes) {
        const std::vector<uint32_t>& set = process->getCspChannels();
        for (std::size_t w = 0; w < words; ++w) {
            const uint32_t bits = wordOf(set, w);
            // The shared bits must be updated before the set joins once, or each process would
            // match itself. Sets 0110 and 0010 leave 0010 shared.
            sharedChannels[w] |= once[w] & bits;
            once[w] |= bits;
        }
        for (uint32_t n = 1; n <= c; ++n)
            listingCount[n] += lists(process, n) ? 1 : 0;
    }
}

void CSPTransitionFilter::enumerate(SymbolicState* state, Successor& successor)
{
    // Setting each end back to its begin empties the lists left by the previous state.
    std::copy_n(senderBegin.data(), channelCount, senderEnd.data());
    const bool committed = state->inCommittedLocation(-1);
    bool filled = false;
    for (uint32_t p = 0; p < processCount; ++p) {
        const Location* location = state->getLocation(int32_t(p));
        const bool here = location->isCommitted();
        for (const EdgeRef& ref : processes[p]->getOutgoingEdges(location->getTemplateNumber())) {
            Edge* edge = ref.get();
            if (!edge->evaluateIntegerGuard(state))
                continue;
            Expression* sync = edge->getSync().get();
            const int32_t v = sync ? sync->evaluate(state) : 0;
            // The committed rule is not applied here, because a partner from another process may
            // be the one in a committed location; the second pass decides it for the whole
            // channel.
            if (v > 0 && uint32_t(v) <= channelCount && isShared(uint32_t(v))) {
                append(senderBegin.data(), senderEnd.data(), v, edge);
                filled = true;
            } else if (v > 0 && uint32_t(v) > channelCount) {
                throw Bug(boost::format("Synchronisation value %1% outside the channel table") % v);
            } else if (!committed || here) {
                transitionBuffer[0] = edge;
                emit(successor, state, 1);
            }
        }
    }
    if (!filled)
        return;
    for (uint32_t i = 0; i < channelCount; ++i) {
        if (senderBegin[i] == senderEnd[i])
            continue;
        const uint32_t n = i + 1;
        // Edges were appended process by process, so each process's edges form one unbroken run
        // and each group is one process.
        const uint32_t count = group(senderBegin[i], senderEnd[i], -1);
        uint32_t listed = 0;
        bool allowed = !committed;
        for (uint32_t g = 0; g < count; ++g) {
            listed += lists(processes[uint32_t(groups[g].process)], n) ? 1 : 0;
            // The first edge speaks for its group, as all edges of a process here leave its
            // current location.
            allowed = allowed || groups[g].first[0]->getSource()->isCommitted();
        }
        // Some process that lists the channel has no enabled edge on it.
        if (listed < listingCount[n] || !allowed)
            continue;
        // One edge is taken from each group, so groups of 2 and 3 edges offer 6 combinations.
        emitCombinations(successor, 0, count, state, int32_t(n));
    }
}

pipeline::Connectable* createCSPTransitionFilter(FilterConfiguration*, const char*,
                                                 const StageSetup& setup)
{
    // The configuration and the name are not used; the system and the lending setting come from
    // the setup.
    auto* stage = new CSPTransitionFilter(&setup.requireSystem());
    stage->setLending(setup.lending);
    return stage;
}
