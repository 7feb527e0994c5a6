#ifndef KORVEN_VERIFIER_SYSTEM_PROCESS_H
#define KORVEN_VERIFIER_SYSTEM_PROCESS_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "verifier/system/edge.h"
#include "verifier/system/expression.h"

class ChannelTable;
class ClockVariable;
class ExtrapolationInfo;
class Location;
class System;

// Where a pass of the bound analysis keeps the bounds of each location.
using BoundsAt = std::function<ExtrapolationInfo&(Location&)>;

// One instance of a template. The compiler fills its locations, edges and IO
// channels; the analysis, run once, precomputes what the searches read on
// every step so that they never scan edges or expressions.
class Process : public base::Object, public ModelElement
{
public:
    // A process whose template has locationCount locations.
    Process(int32_t locationCount, std::string name);
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Locations in template order, then edges, then visitProcess.
    void accept(ModelVisitor& visitor) override;

    void setLocation(int32_t templateNumber, Location* location);
    void setEdges(const std::vector<EdgeRef>& edges) { edges_ = edges; }
    void setInitialLocation(Location* location) { initialLocation_ = location; }
    void addOwnClock(ClockVariable* clock) { ownClocks_.push_back(clock); }
    void addInputChannel(int32_t channel) { setChannelBit(inputChannels_, channel); }
    void addOutputChannel(int32_t channel) { setChannelBit(outputChannels_, channel); }
    void addCspChannel(int32_t channel) { setChannelBit(cspChannels_, channel); }
    void setTemplateName(const std::string& name) { templateName_ = name; }
    void addParameter(const std::string& name, const std::string& value);
    void setPriority(int32_t priority) { priority_ = priority; }

    // With accumulate: ORs this process's inputs into inputs and its outputs
    // into outputs, and answers the name of the lowest channel that outputs
    // already held (outputs then keeps the words merged so far). Without:
    // copies its sets over both. The arrays hold one bit per channel number
    // 0..channels.count(); an empty answer means no shared output.
    std::string mergeIOChannels(const ChannelTable& channels, bool accumulate, uint32_t* inputs,
                                uint32_t* outputs) const;

    // Fills edge lists, channel sets, urgent edges, loop entries and the
    // locations' local bounds. Only the first call works; later ones would
    // append every edge a second time.
    void gatherBounds(System& system);
    // gatherBounds, then carries the bounds over the edges, and fills read
    // sets and clock use. Only the first call works. The limits, when
    // given, cut what copies carry beyond them: the system's
    // CopyGraph::limits.
    void analyse(System& system, bool clockCopies, const CopyLimits* limits);

    // Carries the bounds kept by at backwards over the edges until nothing
    // changes; true when a location gained any. A target's bounds hold at the
    // source for every clock the edge does not surely set. With clock
    // copies, the bounds of the clocks an edge may write, as the target and
    // elsewhere (what the other processes and the query compare, when given)
    // hold them, hold at the source for the clocks their values come from,
    // moved by the offsets of the copies, within the limits when given.
    bool propagateBounds(System& system, bool clockCopies, const BoundsAt& at,
                         const ExtrapolationInfo* elsewhere, const CopyLimits* limits = nullptr);

    // Locations in template order, loop entries between plus signs, each
    // with its invariant, then the edges.
    void writeText(std::ostream& os) const;
    bool isAnalysed() const { return analysed_; }

    int32_t getIndex() const { return index_; }
    const std::string& getName() const { return name_; }
    const std::string& getTemplateName() const { return templateName_; }
    const std::vector<std::pair<std::string, std::string>>& getParameters() const
    {
        return parameters_;
    }
    int32_t getPriority() const { return priority_; }
    int32_t getGroup() const { return group_; }
    Location* getInitialLocation() const { return initialLocation_; }
    int32_t getLocationCount() const { return int32_t(locations_.size()); }
    Location* getLocation(int32_t templateNumber) const { return locations_[std::size_t(templateNumber)]; }
    const std::vector<ClockVariable*>& getOwnClocks() const { return ownClocks_; }
    const std::vector<EdgeRef>& getEdges() const { return edges_; }
    const std::vector<EdgeRef>& edgeVector() const { return edges_; }
    // By template number of the source (target) location.
    const std::vector<EdgeRef>& getOutgoingEdges(int32_t templateNumber) const
    {
        return outgoing_[std::size_t(templateNumber)];
    }
    const std::vector<EdgeRef>& getIncomingEdges(int32_t templateNumber) const
    {
        return incoming_[std::size_t(templateNumber)];
    }
    // One bit per channel number, as many words as the highest channel the
    // process names needs; empty when it names none.
    const std::vector<uint32_t>& getInputChannels() const { return inputChannels_; }
    const std::vector<uint32_t>& getOutputChannels() const { return outputChannels_; }
    const std::vector<uint32_t>& getCspChannels() const { return cspChannels_; }

private:
    friend class System;
    void setIndex(int32_t index) { index_ = index; }

    static void setChannelBit(std::vector<uint32_t>& set, int32_t channel);
    void addChannelSets(const ChannelTable& channels, Edge& edge);
    void markLoopEntries();
    void propagateReads(System& system);

    Location* initialLocation_ = nullptr;
    std::vector<Location*> locations_;
    std::vector<ClockVariable*> ownClocks_;
    std::vector<std::vector<EdgeRef>> outgoing_;
    std::vector<std::vector<EdgeRef>> incoming_;
    std::vector<EdgeRef> edges_;
    std::vector<uint32_t> inputChannels_;
    std::vector<uint32_t> outputChannels_;
    std::vector<uint32_t> cspChannels_;
    int32_t index_ = -1;
    std::string name_;
    std::string templateName_;
    std::vector<std::pair<std::string, std::string>> parameters_;
    int32_t priority_ = 0;
    int32_t group_ = -1;
    bool gathered_ = false;
    bool analysed_ = false;
};

using ProcessRef = base::ObjectRef<Process>;

#endif
