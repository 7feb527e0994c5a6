/*
 * Holds the labels of an edge and works out what its update does to clocks. The setters only store
 * what they are given. computeWrittenClocks and computeClockUse derive their results from the
 * labels and clock effects, so they have to run after those are set, and again if those change.
 * Writing the edge needs its process, and the text form its two locations as well.
 */
#include "verifier/system/edge.h"

#include <algorithm>
#include <map>

#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"

void Edge::accept(ModelVisitor& visitor) { visitor.visitEdge(*this); }

void Edge::setGuard(const ExpressionRef& integerGuard, const ExpressionRef& guard,
                    const std::string& text)
{
    integerGuard_ = integerGuard;
    guard_ = guard;
    guardText_ = text;
}

void Edge::setSync(const ExpressionRef& sync, const ChannelValues& values, const std::string& text)
{
    sync_ = sync;
    channelValues_ = values;
    syncText_ = text;
}

void Edge::setAssignment(const ExpressionRef& assignment, const std::string& text)
{
    assignment_ = assignment;
    assignmentText_ = text;
}

void Edge::setProbability(const ExpressionRef& probability, const std::string& text)
{
    probability_ = probability;
    probabilityText_ = text;
}

VariableSet Edge::getReads() const
{
    VariableSet reads;
    // A label that was never set is a null handle and adds nothing.
    for (const ExpressionRef* e : {&guard_, &integerGuard_, &sync_, &assignment_})
        if (*e)
            reads.insert((*e)->getReads().begin(), (*e)->getReads().end());
    return reads;
}

VariableSet Edge::getWrites() const
{
    return assignment_ ? assignment_->getWrites() : VariableSet();
}

bool Edge::copiesWithOffset() const
{
    return std::any_of(clockEffects_.begin(), clockEffects_.end(), [](const ClockEffect& e) {
        return e.isCopy() && e.offsets != CopyOffsets();
    });
}

VariableSet Edge::getClockWrites() const
{
    VariableSet writes = getWrites();
    for (const ClockEffect& effect : clockEffects_)
        writes.insert(effect.targets.begin(), effect.targets.end());
    return writes;
}

// Plays the effects through in order, expressing each value by the clocks as they were before the
// update. For x = y + 2 followed by z = x + 3, x gets origin y with offset 2; the second effect
// then finds x in the map and gives z origin y with offset 5.
void Edge::computeWrittenClocks(const System& system)
{
    // By clock: the origins of its value so far; a clock not listed is its
    // own.
    std::map<int32_t, std::vector<CopyOrigin>> origins;
    const auto add = [](std::vector<CopyOrigin>& into, const CopyOrigin& origin) {
        // Each clock appears once in a list: offsets 1 and 4 from the same clock become the range
        // 1..4, which also admits 2 and 3.
        for (CopyOrigin& known : into)
            if (known.clock == origin.clock) {
                known.offsets.add(origin.offsets);
                return;
            }
        into.push_back(origin);
    };
    // An edge made without the compiler's effects: each clock it writes
    // takes any clock it reads.
    std::vector<ClockEffect> own;
    if (clockEffects_.empty())
        for (int32_t written : getWrites())
            own.push_back({{written}, getReads(), {}, true});
    for (const ClockEffect& effect : clockEffects_.empty() ? own : clockEffects_) {
        // Collected in full before a target changes, so x = x + 1 reads x as it was before this
        // effect.
        std::vector<CopyOrigin> from;
        for (int32_t source : system.getClockIndices(effect.sources)) {
            const auto known = origins.find(source);
            if (known == origins.end())
                add(from, {source, effect.offsets});
            else
                for (const CopyOrigin& o : known->second)
                    add(from, {o.clock, o.offsets.then(effect.offsets)});
        }
        const ClockSet targets = system.getClockIndices(effect.targets);
        for (int32_t target : targets) {
            auto [entry, fresh] = origins.try_emplace(target);
            if (fresh)
                entry->second.push_back({target, {}});
            // With several targets it is not known which one is written, so each keeps its earlier
            // origins beside the new ones.
            if (effect.certain && targets.size() == 1)
                entry->second.clear();
            for (const CopyOrigin& o : from)
                add(entry->second, o);
        }
    }
    writtenClocks_.clear();
    overwritten_.clear();
    copiesClocks_ = false;
    for (auto& [clock, from] : origins) {
        // x = x + 1 still depends on the old x, so it does not count as overwritten.
        if (std::none_of(from.begin(), from.end(), [&](const CopyOrigin& o) { return o.clock == clock; }))
            overwritten_.insert(clock);
        // A clock moved by an offset of its own counts as a copy too.
        for (const CopyOrigin& o : from)
            copiesClocks_ = copiesClocks_ || o.clock != clock || o.offsets != CopyOffsets();
        // This empties from, so it has to come after both tests above.
        writtenClocks_.push_back({clock, std::move(from)});
    }
}

void Edge::computeClockUse(const System& system)
{
    // Rounds up to whole 32-bit words: 33 clocks give 64 / 32 = 2 words, and clock 33 is bit 1 of
    // word 1.
    clockUse_.assign(std::size_t(system.getClockCount() + 31) / 32, 0);
    for (const VariableSet& variables : {getReads(), getWrites()})
        for (int32_t clock : system.getClockIndices(variables))
            clockUse_[std::size_t(clock) / 32] |= 1u << (clock % 32);
}

void Edge::writeText(std::ostream& os, int32_t indentation) const
{
    for (int32_t i = 0; i < indentation; ++i)
        os << '\t';
    const std::string& process = process_->getName();
    os << process << "." << source_->getName() << "->" << process << "." << target_->getName()
       << " { " << guardText_ << ", " << syncText_ << ", " << assignmentText_ << " }";
}

void Edge::print(std::ostream&) const { throw Bug("Edge::print() should NOT be used !!"); }

void Edge::writeIds(std::ostream& os) const
{
    for (int32_t number : modelEdgeNumbers_)
        os << process_->getIndex() << " " << number + 1 << "\n";
}
