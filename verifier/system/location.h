#ifndef KORVEN_VERIFIER_SYSTEM_LOCATION_H
#define KORVEN_VERIFIER_SYSTEM_LOCATION_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/object.h"
#include "verifier/system/expression.h"
#include "verifier/system/extrapolation_info.h"

class Edge;
using EdgeRef = base::ObjectRef<Edge>;

// The channels an edge may synchronise on, one bit per channel of the
// channel table: bit k - 1 of the receivers for receiving on channel k, of
// the senders for sending on it.
class ChannelSet
{
public:
    // count bits, all clear, in each array.
    void resize(int32_t count);

    void addReceiver(int32_t bit) { receivers_[std::size_t(bit) / 32] |= 1u << (bit % 32); }
    void addSender(int32_t bit) { senders_[std::size_t(bit) / 32] |= 1u << (bit % 32); }
    bool hasReceiver(int32_t bit) const;
    bool hasSender(int32_t bit) const;

    // Whether a channel is sent on in one set and received on in the other.
    bool intersects(const ChannelSet& other) const;
    bool any() const;

    const std::vector<uint32_t>& getReceivers() const { return receivers_; }
    const std::vector<uint32_t>& getSenders() const { return senders_; }

private:
    std::vector<uint32_t> receivers_;
    std::vector<uint32_t> senders_;
};

// One rate condition of an invariant: while in the location the clock runs at
// the rate.
struct ClockRate
{
    ExpressionRef clock;
    ExpressionRef rate;
    bool flag;
};

// One location of one compiled process. The system keeps every location by
// value in one table reserved once, so states, processes and edges point at
// the records. The compiler sets the labels; the process analysis fills the
// derived facts that the searches read on every step.
class Location : public ModelElement
{
public:
    Location(int32_t number, int32_t processIndex, int32_t templateNumber, std::string name,
             bool committed, bool urgent);
    Location(const Location& other);
    Location& operator=(const Location& other);
    ~Location() override;

    // Calls the visitor's visitLocation and nothing else.
    void accept(ModelVisitor& visitor) override;

    // The invariant's reads join the location's read set.
    void setInvariant(const ExpressionRef& invariant, const std::string& text);
    void setExponentialRate(const ExpressionRef& rate, const std::string& text);
    void setCostRate(const ExpressionRef& rate) { costRate_ = rate; }
    void addClockRate(const ExpressionRef& clock, const ExpressionRef& rate, bool flag);

    // The process analysis.
    // One bit per channel of the system in each set.
    void resizeChannelSets(int32_t channelCount);
    void addUrgentHandshakeEdge(const EdgeRef& edge);
    void addUrgentBroadcastEdge(const EdgeRef& edge);
    void markLoopEntry(bool entry) { loopEntry_ = entry; }
    // Zeroes the whole array, then marks the read set in it.
    void fillReadBits(uint32_t* bits, std::size_t bytes) const;
    // Inserts the variables whose seen bit is clear, marking them seen; true
    // when it inserted any.
    bool addReads(const VariableSet& reads, uint32_t* seen);
    // addReads of the other read set less the written variables.
    bool addLiveReads(const VariableSet& otherReads, const VariableSet& writes, uint32_t* seen);
    // A clock is active where some bound of it is known.
    void computeActiveClocks(int32_t clockCount);

    // "{ ", the invariant text, "}" and a newline.
    void writeInvariant(std::ostream& os) const;

    int32_t getNumber() const { return number_; }
    int32_t getTemplateNumber() const { return templateNumber_; }
    int32_t getProcessIndex() const { return processIndex_; }
    bool isCommitted() const { return committed_; }
    bool isUrgent() const { return urgent_; }
    bool isLoopEntry() const { return loopEntry_; }
    const std::string& getName() const { return name_; }

    ChannelSet& getSyncChannels() { return syncChannels_; }
    const ChannelSet& getSyncChannels() const { return syncChannels_; }
    ChannelSet& getUrgentChannels() { return urgentChannels_; }
    const ChannelSet& getUrgentChannels() const { return urgentChannels_; }
    const std::vector<EdgeRef>& getUrgentHandshakeEdges() const { return urgentHandshakeEdges_; }
    const std::vector<EdgeRef>& getUrgentBroadcastEdges() const { return urgentBroadcastEdges_; }

    const ExpressionRef& getInvariant() const { return invariant_; }
    const std::string& getInvariantText() const { return invariantText_; }
    const ExpressionRef& getExponentialRate() const { return exponentialRate_; }
    const std::string& getExponentialRateText() const { return exponentialRateText_; }
    const ExpressionRef& getCostRate() const { return costRate_; }
    const std::vector<ClockRate>& getClockRates() const { return clockRates_; }

    ExtrapolationInfo& getExtrapolationInfo() { return extrapolationInfo_; }
    const ExtrapolationInfo& getExtrapolationInfo() const { return extrapolationInfo_; }
    // One bit per clock; empty until computeActiveClocks.
    const std::vector<uint32_t>& getActiveClocks() const { return activeClocks_; }
    bool isActiveClock(int32_t clock) const;
    const VariableSet& getReadSet() const { return readSet_; }

    // Owned by the distance analysis of the searches.
    int32_t getDistance() const { return distance_; }
    void setDistance(int32_t distance) { distance_ = distance; }
    bool getDistanceMark() const { return distanceMark_; }
    void setDistanceMark(bool mark) { distanceMark_ = mark; }

    // Coverage of statistical runs.
    int32_t getEntryCount() const { return entryCount_; }
    void setEntryCount(int32_t count) { entryCount_ = count; }
    double getTimeSpent() const { return timeSpent_; }
    void setTimeSpent(double time) { timeSpent_ = time; }

private:
    int32_t number_;
    int32_t templateNumber_;
    bool committed_;
    bool urgent_;
    bool loopEntry_ = false;
    std::string name_;
    ChannelSet syncChannels_;
    ChannelSet urgentChannels_;
    std::vector<EdgeRef> urgentHandshakeEdges_;
    std::vector<EdgeRef> urgentBroadcastEdges_;
    ExpressionRef costRate_;
    std::vector<ClockRate> clockRates_;
    ExpressionRef invariant_;
    ExpressionRef exponentialRate_;
    std::string invariantText_;
    std::string exponentialRateText_;
    int32_t processIndex_;
    ExtrapolationInfo extrapolationInfo_;
    std::vector<uint32_t> activeClocks_;
    VariableSet readSet_;
    int32_t distance_ = -1;
    bool distanceMark_ = false;
    int32_t entryCount_ = 0;
    double timeSpent_ = 0.0;
};

#endif
