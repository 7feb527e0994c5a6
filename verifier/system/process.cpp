/*
 * Precomputes for one process what a search needs at each location: edge lists, channel sets, loop
 * entries, clock bounds and read sets. The analysis first gathers local facts, then runs two
 * fixpoints that carry bounds and reads backwards over the edges, from target to source. Both
 * revisit an edge only while its target keeps changing. Locations, edges and the initial location
 * must be set beforehand, because the analysis runs only once. The process's IO channel sets are
 * kept apart from this, as bit sets that are merged across processes.
 */
#include "verifier/system/process.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "verifier/system/channel.h"
#include "verifier/system/location.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

namespace {


// Channel sets grow only as far as their highest channel, so a word past the end counts as empty
// instead of being read out of bounds.
uint32_t wordOf(const std::vector<uint32_t>& set, std::size_t w)
{
    return w < set.size() ? set[w] : 0;
}

// Marks of the fixpoints: which locations changed in the previous pass and in
// this one. The first pass treats every location as changed.
struct PassMarks
{
    explicit PassMarks(std::size_t n) : previous(n, 1), current(n, 0) {}

    // Both marks are needed. A change made in this pass reaches edges later in the list through
    // current; edges already passed see it in the next pass through previous.
    bool changed(int32_t t) const { return previous[std::size_t(t)] || current[std::size_t(t)]; }
    void next()
    {
        previous.swap(current);
        // After the swap current holds the marks of the older pass, which would keep edges busy
        // for no reason and could stop the loop from settling.
        std::fill(current.begin(), current.end(), 0);
    }

    std::vector<char> previous;
    std::vector<char> current;
};

} // namespace

// The edge lists have one entry per template location, so that a template number indexes them
// directly. Location slots stay null until setLocation fills them, and the loops over locations_
// skip the null ones.
Process::Process(int32_t locationCount, std::string name)
    : locations_(std::size_t(locationCount), nullptr), outgoing_(std::size_t(locationCount)),
      incoming_(std::size_t(locationCount)), name_(std::move(name))
{
}

void Process::accept(ModelVisitor& visitor)
{
    for (Location* location : locations_)
        if (location)
            location->accept(visitor);
    for (const EdgeRef& edge : edges_)
        edge->accept(visitor);
    visitor.visitProcess(*this);
}

void Process::setLocation(int32_t templateNumber, Location* location)
{
    locations_[std::size_t(templateNumber)] = location;
}

void Process::addParameter(const std::string& name, const std::string& value)
{
    parameters_.emplace_back(name, value);
}

// Channel 37 lands in word 1, bit 5, and an empty set first grows to two words.
void Process::setChannelBit(std::vector<uint32_t>& set, int32_t channel)
{
    if (std::size_t(channel) / 32 >= set.size())
        set.resize(std::size_t(channel) / 32 + 1, 0);
    set[std::size_t(channel) / 32] |= 1u << (channel % 32);
}

std::string Process::mergeIOChannels(const ChannelTable& channels, bool accumulate,
                                     uint32_t* inputs, uint32_t* outputs) const
{
    // Numbers 0 to count() need count() + 1 bits, rounded up to whole words: a count of 31 gives
    // one word, 32 gives two.
    const std::size_t words = std::size_t(channels.count() + 32) / 32;
    if (!accumulate) {
        for (std::size_t w = 0; w < words; ++w) {
            inputs[w] = wordOf(inputChannels_, w);
            outputs[w] = wordOf(outputChannels_, w);
        }
        return {};
    }
    if (!inputChannels_.empty())
        for (std::size_t w = 0; w < words; ++w)
            inputs[w] |= wordOf(inputChannels_, w);
    if (!outputChannels_.empty())
        for (std::size_t w = 0; w < words; ++w) {
            // The overlap must be taken before the OR below, which would make every output of this
            // process look shared. Words and bits are searched upwards, so bit 3 of word 1 names
            // channel 35 only if no lower channel is shared. The inputs have already been merged
            // completely by then.
            const uint32_t shared = outputs[w] & wordOf(outputChannels_, w);
            if (shared != 0)
                return channels.get(int32_t(w * 32) + std::countr_zero(shared)).name;
            outputs[w] |= wordOf(outputChannels_, w);
        }
    return {};
}

// Records the channels an edge may use at its source location. The sign gives the direction and
// the stored index is one lower than the channel number: 3 is added as sender 2, -3 as receiver 2.
void Process::addChannelSets(const ChannelTable& channels, Edge& edge)
{
    Location& source = *edge.getSource();
    bool urgent = false;
    bool broadcast = false;
    for (int32_t value : edge.getChannelValues()) {
        const Channel& channel = channels.get(value < 0 ? -value : value);
        urgent |= channel.urgent;
        broadcast |= channel.broadcast;
        // Broadcast channels stay out of both handshake sets, but their flags are noted first,
        // since they decide below which urgent list the edge joins.
        if (channel.broadcast)
            continue;
        const auto add = [value](ChannelSet& set) {
            if (value < 0)
                set.addReceiver(-value - 1);
            else
                set.addSender(value - 1);
        };
        if (channel.urgent)
            add(source.getUrgentChannels());
        add(source.getSyncChannels());
    }
    if (!urgent)
        return;
    // One broadcast channel among the values is enough to keep the edge out of the handshake list.
    // It then joins the broadcast list only if its first value is positive, so an edge that only
    // receives is left out.
    if (!broadcast)
        source.addUrgentHandshakeEdge(&edge);
    else if (!edge.getChannelValues().empty() && *edge.getChannelValues().begin() > 0)
        source.addUrgentBroadcastEdge(&edge);
}

// Walks depth first from the initial location; an edge back to a location on the current path
// closes a cycle, and its target becomes a loop entry. In A to B to C to B, B is marked; a
// self-loop marks its own location. Locations that cannot be reached from the initial one are not
// marked here.
void Process::markLoopEntries()
{
    if (!initialLocation_)
        return;
    // 0: not seen, 1: on the current path, 2: done. Iterative, so that long
    // chains of locations cannot exhaust the stack.
    std::vector<char> marks(locations_.size(), 0);
    std::vector<std::pair<int32_t, std::size_t>> path;
    const int32_t start = initialLocation_->getTemplateNumber();
    marks[std::size_t(start)] = 1;
    path.emplace_back(start, 0);
    while (!path.empty()) {
        auto& [t, next] = path.back();
        const std::vector<EdgeRef>& edges = outgoing_[std::size_t(t)];
        if (next == edges.size()) {
            marks[std::size_t(t)] = 2;
            path.pop_back();
            continue;
        }
        // The index advances before emplace_back below, which may move the elements of path and
        // leave t and next dangling. Neither may be used after that call.
        Location* target = edges[next++]->getTarget();
        const int32_t u = target->getTemplateNumber();
        if (marks[std::size_t(u)] == 0) {
            marks[std::size_t(u)] = 1;
            path.emplace_back(u, 0);
        } else if (marks[std::size_t(u)] == 1) {
            target->markLoopEntry(true);
        }
    }
}

bool Process::propagateBounds(System& system, bool clockCopies, const BoundsAt& at,
                              const ExtrapolationInfo* elsewhere,
                              const CopyLimits* limits)
{
    bool grown = false;
    uint64_t steps = 0;
    PassMarks marks(locations_.size());
    for (;;) {
        bool stable = true;
        for (const EdgeRef& edge : edges_) {
            ExtrapolationInfo& source = at(*edge->getSource());
            const ExtrapolationInfo& target = at(*edge->getTarget());
            // A target unchanged since this edge was last handled has nothing new to pass on.
            if (!marks.changed(edge->getTarget()->getTemplateNumber()))
                continue;
            ++steps;
            bool changed = false;
            if (clockCopies && edge->copiesClocks()) {
                // A copy passes on the bounds of every clock it may write,
                // also one written inside a function or through an index
                // that names no one clock, to the clocks its value comes
                // from.
                changed |= source.merge(target.before(edge->getWrittenClocks(), true, limits));
                if (elsewhere)
                    changed |= source.merge(elsewhere->before(edge->getWrittenClocks(), false, limits));
            } else {
                changed |= source.mergeExcept(target, edge->getOverwrittenClocks());
            }
            if (changed) {
                marks.current[std::size_t(edge->getSource()->getTemplateNumber())] = 1;
                stable = false;
                // Unlike stable, which starts afresh in each pass, this remembers a gain from any
                // pass for the caller.
                grown = true;
            }
        }
        if (stable) {
            system.getCopyGraph().addWork(steps);
            return grown;
        }
        marks.next();
    }
}

// Finds what may still be read from each location onwards. Locations start with the reads of their
// outgoing edges; the fixpoint then offers each source the read set of its target, along with the
// edge's writes.
void Process::propagateReads(System& system)
{
    // The extra word keeps the buffer non-empty even for a system without variables.
    std::vector<uint32_t> bits(std::size_t(system.getVariableCount() + 31) / 32 + 1, 0);
    const std::size_t bytes = bits.size() * sizeof(uint32_t);
    for (Location* location : locations_) {
        if (!location)
            continue;
        location->fillReadBits(bits.data(), bytes);
        for (const EdgeRef& edge : outgoing_[std::size_t(location->getTemplateNumber())])
            location->addReads(edge->getReads(), bits.data());
    }
    PassMarks marks(locations_.size());
    for (;;) {
        bool stable = true;
        for (const EdgeRef& edge : edges_) {
            Location& source = *edge->getSource();
            const Location& target = *edge->getTarget();
            if (!marks.changed(target.getTemplateNumber()))
                continue;
            // One scratch buffer serves all locations, so it is loaded for this source before the
            // target's reads are added.
            source.fillReadBits(bits.data(), bytes);
            if (source.addLiveReads(target.getReadSet(), edge->getWrites(), bits.data())) {
                marks.current[std::size_t(source.getTemplateNumber())] = 1;
                stable = false;
            }
        }
        if (stable)
            return;
        marks.next();
    }
}

void Process::gatherBounds(System& system)
{
    if (gathered_)
        return;
    gathered_ = true;
    // The channel sets get their size before addChannelSets puts anything into them.
    for (Location* location : locations_)
        if (location)
            location->resizeChannelSets(system.getChannels().count());
    for (const EdgeRef& edge : edges_) {
        edge->setProcess(this);
        edge->computeWrittenClocks(system);
        outgoing_[std::size_t(edge->getSource()->getTemplateNumber())].push_back(edge);
        incoming_[std::size_t(edge->getTarget()->getTemplateNumber())].push_back(edge);
        addChannelSets(system.getChannels(), *edge);
    }
    // The search follows outgoing_, so it has to wait until the loop above has filled the lists.
    markLoopEntries();
    for (Location* location : locations_) {
        if (!location)
            continue;
        ExtrapolationInfo local;
        location->accept(local);
        for (const EdgeRef& edge : outgoing_[std::size_t(location->getTemplateNumber())]) {
            edge->accept(local);
            // A copy that takes d from a clock is out of range where the
            // clock is below d: the clock is compared with d.
            for (const ClockEffect& copy : edge->getClockEffects())
                if (copy.offsets.lowest < 0)
                    for (int32_t clock : system.getClockIndices(copy.sources)) {
                        // For a copy whose lowest offset is -3, each source clock gets 3 as a
                        // lower and an upper bound.
                        local.raiseLowerBound(clock, -copy.offsets.lowest);
                        local.raiseUpperBound(clock, -copy.offsets.lowest);
                    }
        }
        location->getExtrapolationInfo().merge(local);
    }
}

void Process::analyse(System& system, bool clockCopies, const CopyLimits* limits)
{
    if (analysed_)
        return;
    // Set before the work starts, so a call that ends in an exception is not repeated by a later
    // one.
    analysed_ = true;
    gatherBounds(system);
    // Only the propagation is guarded: after unbounded constants the read sets and clock use are
    // still computed.
    try {
        propagateBounds(system, clockCopies,
                        [](Location& location) -> ExtrapolationInfo& {
                            return location.getExtrapolationInfo();
                        },
                        nullptr, limits);
    } catch (const UnboundedCopyConstants&) {
        // Random runs need no bounds; a zone would need more constraints
        // than any search can keep.
        system.setSymbolic(false);
    }
    propagateReads(system);
    for (const EdgeRef& edge : edges_)
        edge->computeClockUse(system);
}
