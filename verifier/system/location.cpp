/*
 * Implements the per-location record: labels are stored by the setters, and derived facts are kept
 * as bit arrays of 32-bit words beside them. The read set starts from the invariant's reads and
 * grows through addReads and addLiveReads, with a caller's bit array standing in for set lookups.
 * Active clocks are computed from the extrapolation bounds, so those must be filled in first.
 */
#include "verifier/system/location.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "verifier/system/channel.h"
#include "verifier/system/edge.h"

namespace {

// Rounds up: 33 bits take (33 + 31) / 32 = 2 words, and 0 bits take none.
std::size_t wordsFor(int32_t bits) { return std::size_t(bits + 31) / 32; }

bool testBit(const std::vector<uint32_t>& words, int32_t bit)
{
    const std::size_t w = std::size_t(bit) / 32;
    // A bit past the array reads as clear, so isActiveClock is false for a clock until
    // computeActiveClocks has run.
    return w < words.size() && (words[w] >> (bit % 32) & 1u) != 0;
}

bool anyShared(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Words that only the longer array has count as clear in the other.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t w = 0; w < n; ++w)
        if ((a[w] & b[w]) != 0)
            return true;
    return false;
}

bool anySet(const std::vector<uint32_t>& words)
{
    for (uint32_t w : words)
        if (w != 0)
            return true;
    return false;
}

} // namespace

void ChannelSet::resize(int32_t count)
{
    // Drops bits set earlier. addReceiver and addSender index straight into these words, so the
    // resize has to come before them.
    receivers_.assign(wordsFor(count), 0);
    senders_.assign(wordsFor(count), 0);
}

bool ChannelSet::hasReceiver(int32_t bit) const { return testBit(receivers_, bit); }

bool ChannelSet::hasSender(int32_t bit) const { return testBit(senders_, bit); }

bool ChannelSet::intersects(const ChannelSet& other) const
{
    // Compared crosswise, since two senders or two receivers on one channel do not match: bit 2
    // among these senders needs bit 2 among the other's receivers.
    return anyShared(receivers_, other.senders_) || anyShared(senders_, other.receivers_);
}

bool ChannelSet::any() const { return anySet(receivers_) || anySet(senders_); }

Location::Location(int32_t number, int32_t processIndex, int32_t templateNumber,
                   std::string name, bool committed, bool urgent)
    : number_(number), templateNumber_(templateNumber), committed_(committed), urgent_(urgent),
      name_(std::move(name)), processIndex_(processIndex)
{
}

// Out of line: the edge handles need the complete Edge.
Location::Location(const Location& other) = default;
Location& Location::operator=(const Location& other) = default;
Location::~Location() = default;

void Location::accept(ModelVisitor& visitor) { visitor.visitLocation(*this); }

void Location::setInvariant(const ExpressionRef& invariant, const std::string& text)
{
    invariant_ = invariant;
    invariantText_ = text;
    if (invariant_)
        readSet_.insert(invariant_->getReads().begin(), invariant_->getReads().end());
}

void Location::setExponentialRate(const ExpressionRef& rate, const std::string& text)
{
    exponentialRate_ = rate;
    exponentialRateText_ = text;
}

void Location::addClockRate(const ExpressionRef& clock, const ExpressionRef& rate, bool flag)
{
    clockRates_.push_back({clock, rate, flag});
}

void Location::resizeChannelSets(int32_t channelCount)
{
    syncChannels_.resize(channelCount);
    urgentChannels_.resize(channelCount);
}

void Location::addUrgentHandshakeEdge(const EdgeRef& edge) { urgentHandshakeEdges_.push_back(edge); }

void Location::addUrgentBroadcastEdge(const EdgeRef& edge) { urgentBroadcastEdges_.push_back(edge); }

void Location::fillReadBits(uint32_t* bits, std::size_t bytes) const
{
    // The array must have a word for the largest index in the read set, and bytes is its size in
    // bytes, not words.
    std::memset(bits, 0, bytes);
    for (int32_t v : readSet_)
        bits[v / 32] |= 1u << (v % 32);
}

bool Location::addReads(const VariableSet& reads, uint32_t* seen)
{
    bool added = false;
    for (int32_t v : reads) {
        const uint32_t bit = 1u << (v % 32);
        // The bit alone decides, not readSet_, so seen must agree with the set, as it does after
        // fillReadBits. Both are updated together here, and a false result means the reads brought
        // nothing new.
        if ((seen[v / 32] & bit) == 0) {
            seen[v / 32] |= bit;
            readSet_.insert(v);
            added = true;
        }
    }
    return added;
}

bool Location::addLiveReads(const VariableSet& otherReads, const VariableSet& writes,
                            uint32_t* seen)
{
    // Built apart first: the other set may be this location's own.
    VariableSet live;
    // A variable written on the way is not live before the write: other reads {3, 5} with writes
    // {5} pass on only 3.
    for (int32_t v : otherReads)
        if (writes.count(v) == 0)
            live.insert(v);
    return addReads(live, seen);
}

void Location::computeActiveClocks(int32_t clockCount)
{
    activeClocks_.assign(wordsFor(clockCount), 0);
    const auto bound = [](const ExtrapolationInfo::BoundMap& bounds, int32_t clock) {
        const auto it = bounds.find(clock);
        return it == bounds.end() ? ExtrapolationInfo::noBound : it->second;
    };
    for (int32_t clock = 0; clock < clockCount; ++clock) {
        // One known bound is enough: a lower bound of 5 with no upper bound gives max(5, noBound)
        // = 5, so the clock is active. With neither, the maximum is noBound itself and the bit
        // stays clear. The bits are a snapshot, to be computed again after the bounds change.
        const int32_t known = std::max(bound(extrapolationInfo_.getLowerBounds(), clock),
                                       bound(extrapolationInfo_.getUpperBounds(), clock));
        if (known >= ExtrapolationInfo::noBound + 1)
            activeClocks_[std::size_t(clock) / 32] |= 1u << (clock % 32);
    }
}

bool Location::isActiveClock(int32_t clock) const { return testBit(activeClocks_, clock); }

void Location::writeInvariant(std::ostream& os) const
{
    os << "{ " << invariantText_ << "}\n";
}
