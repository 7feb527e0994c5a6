/*
 * Keeps the discrete part of a state in one memory block and answers whether time is held up by
 * urgent or committed locations or urgent synchronisations. The block holds location pointers,
 * integer values, meta values and then an optional tail; the two value arrays are views into it.
 * The constructors funnel into one that only lays out a given block, while the others allocate,
 * fill or copy. The queries try cheap system-wide facts first, then the locations, and evaluate
 * guards last. They need a location set for each process they examine, as a new state starts with
 * null pointers.
 */
#include "verifier/system/state.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/words.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"

namespace {

// The signed and unsigned forms of one integer type may alias, so the word helpers can work on the
// values in place.
uint32_t* words(int32_t* values) { return reinterpret_cast<uint32_t*>(values); }

} // namespace

// The values are left uninitialised; the caller must write them before reading.
IntArray::IntArray(int32_t count) : values_(new int32_t[count]), count_(count), owned_(true) {}

// The copy owns fresh storage, even when other is only a view into a state's block.
IntArray::IntArray(const IntArray& other) : IntArray(other.count_)
{
    base::copyWords(words(values_), words(other.values_), uint32_t(count_));
}

IntArray& IntArray::operator=(const IntArray& other)
{
    // Copies into the existing storage without resizing it, so other must hold at least count_
    // values. Assigning to a view writes straight into the block it looks at.
    if (this != &other)
        base::copyWords(words(values_), words(other.values_), uint32_t(count_));
    return *this;
}

IntArray::~IntArray()
{
    // Views leave their memory to the owner of the block.
    if (owned_)
        delete[] values_;
}

bool IntArray::operator==(const IntArray& other) const
{
    // Only this array's count is used, so both arrays must have the same length.
    return base::equalWords(words(values_), words(other.values_), uint32_t(count_));
}

namespace {

// Where the integer values start in a state's block: after the location
// pointers, which keep the block's alignment for them.
std::size_t valueOffset(int32_t processCount)
{
    return sizeof(Location*) * std::size_t(processCount);
}

Location** allocateBlock(std::size_t bytes)
{
    return static_cast<Location**>(::operator new(bytes == 0 ? 1 : bytes));
}

} // namespace

// Rounds up to a multiple of 8. With 8-byte pointers, two processes and three values end at 16 +
// 12 = 28, so the tail starts at 32; with two values it starts at 24, with no padding.
std::size_t DiscreteState::tailOffset(int32_t processCount, int32_t variableCount,
                                      int32_t metaCount)
{
    const std::size_t end = valueOffset(processCount) +
                            sizeof(int32_t) * (std::size_t(variableCount) + std::size_t(metaCount));
    return (end + 7) & ~std::size_t(7);
}

// Lays the views over the block without writing to it or taking ownership. Each initialiser builds
// on an earlier one: variables_ needs locations_, and metaVariables_ needs variables_. Members are
// initialised in declaration order, so the class must declare them in this sequence.
DiscreteState::DiscreteState(System* system, Location** block, int32_t processCount,
                             int32_t variableCount, int32_t metaCount)
    : system_(system),
      locations_(block),
      processCount_(processCount),
      ownsBlock_(false),
      variables_(reinterpret_cast<int32_t*>(reinterpret_cast<char*>(locations_) +
                                            valueOffset(processCount)),
                 variableCount),
      metaVariables_(variables_.getValues() + variableCount, metaCount)
{
}

DiscreteState::DiscreteState(System* system, int32_t processCount, int32_t variableCount,
                             int32_t metaCount, std::size_t tailBytes)
    : DiscreteState(system,
                    allocateBlock(tailOffset(processCount, variableCount, metaCount) + tailBytes),
                    processCount, variableCount, metaCount)
{
    // The layout constructor assumed a borrowed block; this one was allocated here, so the
    // destructor has to free it. Its contents are still uninitialised, and the calling constructor
    // fills them.
    ownsBlock_ = true;
}

// Builds the state in memory supplied by the caller, which needs at least blockBytes(*system)
// bytes, suitably aligned, and must outlive the state. The destructor does not release it.
DiscreteState::DiscreteState(System* system, void* block)
    : DiscreteState(system, static_cast<Location**>(block), system->getProcessCount(),
                    system->getIntegerCellCount(), system->getMetaCellCount())
{
    std::fill_n(locations_, processCount_, nullptr);
    // The meta values directly follow the variables, so one fill clears both arrays.
    base::fillWords(words(variables_.getValues()),
                    uint32_t(variables_.getCount() + metaVariables_.getCount()), 0);
}

std::size_t DiscreteState::blockBytes(const System& system)
{
    return tailOffset(system.getProcessCount(), system.getIntegerCellCount(),
                      system.getMetaCellCount());
}

DiscreteState::DiscreteState(System* system, int32_t processCount, int32_t variableCount,
                             int32_t metaCount)
    : DiscreteState(system, processCount, variableCount, metaCount, 0)
{
    std::fill_n(locations_, processCount, nullptr);
    base::fillWords(words(variables_.getValues()), uint32_t(variableCount + metaCount), 0);
}

DiscreteState::DiscreteState(System* system)
    : DiscreteState(system, system->getProcessCount(), system->getIntegerCellCount(),
                    system->getMetaCellCount())
{
}

// Clears the locations and values but leaves the tail bytes uninitialised for the caller.
DiscreteState::DiscreteState(System* system, std::size_t tailBytes)
    : DiscreteState(system, system->getProcessCount(), system->getIntegerCellCount(),
                    system->getMetaCellCount(), tailBytes)
{
    std::fill_n(locations_, processCount_, nullptr);
    base::fillWords(words(variables_.getValues()),
                    uint32_t(variables_.getCount() + metaVariables_.getCount()), 0);
}

// Reserves room for a tail but does not copy the one other may have; whoever asks for tail bytes
// must fill them.
DiscreteState::DiscreteState(const DiscreteState& other, std::size_t tailBytes)
    : DiscreteState(other.system_, other.processCount_, other.variables_.getCount(),
                    other.metaVariables_.getCount(), tailBytes)
{
    doubleResult = other.doubleResult;
    copyDiscrete(other);
}

DiscreteState::DiscreteState(const DiscreteState& other) : DiscreteState(other, 0) {}

DiscreteState::~DiscreteState()
{
    if (ownsBlock_)
        ::operator delete(locations_);
}

void* DiscreteState::tail()
{
    // Points past the last usable byte unless the block was allocated with room for a tail.
    return reinterpret_cast<char*>(locations_) +
           tailOffset(processCount_, variables_.getCount(), metaVariables_.getCount());
}

// The sizes come from this state, so both states must have the same process, variable and meta
// counts.
void DiscreteState::copyDiscrete(const DiscreteState& other)
{
    // The integer and meta values follow the locations in both blocks, so
    // one copy of words takes them all.
    std::memcpy(locations_, other.locations_, sizeof(Location*) * std::size_t(processCount_));
    base::copyWords(words(variables_.getValues()),
                    reinterpret_cast<const uint32_t*>(other.variables_.getValues()),
                    uint32_t(variables_.getCount() + metaVariables_.getCount()));
}

// A mask takes precedence and makes the group irrelevant. Without one, a negative group selects
// every process.
bool DiscreteState::selected(int32_t process, int32_t group, const char* mask) const
{
    if (mask != nullptr)
        return mask[process] != 0;
    return group < 0 || system_->getProcess(process)->getGroup() == group;
}

template <typename Test>
bool DiscreteState::anyLocation(int32_t group, const char* mask, Test test) const
{
    for (int32_t p = 0; p < processCount_; ++p) {
        if (selected(p, group, mask) && test(*locations_[p]))
            return true;
    }
    return false;
}

namespace {

bool urgentOrCommitted(const Location& l) { return l.isUrgent() || l.isCommitted(); }
bool committed(const Location& l) { return l.isCommitted(); }

// An edge without a synchronisation expression synchronises on nothing.
int32_t syncValue(const Edge& edge, PublicState* state)
{
    return edge.getSync().get() != nullptr ? edge.getSync()->evaluate(state) : 0;
}

} // namespace

bool DiscreteState::inUrgentLocation(int32_t group)
{
    // The system-wide test spares the walk over the processes when no location of the model could
    // match.
    return system_->getLocationTable().anyUrgentOrCommitted() && anyLocation(group, nullptr, urgentOrCommitted);
}

bool DiscreteState::inUrgentLocationMasked(const char* mask)
{
    return system_->getLocationTable().anyUrgentOrCommitted() && anyLocation(-1, mask, urgentOrCommitted);
}

bool DiscreteState::inCommittedLocation(int32_t group)
{
    return system_->getLocationTable().anyCommitted() && anyLocation(group, nullptr, committed);
}

bool DiscreteState::inCommittedLocationMasked(const char* mask)
{
    return system_->getLocationTable().anyCommitted() && anyLocation(-1, mask, committed);
}

// Looks for an urgent synchronisation whose integer guards hold in this state, among the selected
// processes only. A broadcast edge suffices by itself, whereas a handshake needs matching edges of
// two different processes.
bool DiscreteState::hasEnabledUrgentSync(int32_t group, const char* mask)
{
    if (system_->getChannels().urgentCount() == 0)
        return false;
    for (int32_t p = 0; p < processCount_; ++p) {
        if (!selected(p, group, mask))
            continue;
        for (const EdgeRef& edge : locations_[p]->getUrgentBroadcastEdges()) {
            if (edge->evaluateIntegerGuard(this))
                return true;
        }
    }
    // Pairs of selected processes whose locations have urgent binary
    // channels, walked in place rather than collected, so the query
    // allocates nothing.
    for (int32_t k = 0; k < processCount_; ++k) {
        const Location& first = *locations_[k];
        if (!selected(k, group, mask) || !first.getUrgentChannels().any())
            continue;
        // Starting at k + 1 visits each pair once. That is enough because the test on opposite
        // values accepts the sender on either side.
        for (int32_t l = k + 1; l < processCount_; ++l) {
            const Location& second = *locations_[l];
            if (!selected(l, group, mask) ||
                !first.getUrgentChannels().intersects(second.getUrgentChannels()))
                continue;
            for (const EdgeRef& s : first.getUrgentHandshakeEdges()) {
                int32_t b = syncValue(*s, this);
                if (!s->evaluateIntegerGuard(this))
                    continue;
                for (const EdgeRef& t : second.getUrgentHandshakeEdges()) {
                    // Partners carry the same channel with opposite signs: an edge with value 4
                    // fits one with -4.
                    if (syncValue(*t, this) == -b && t->evaluateIntegerGuard(this))
                        return true;
                }
            }
        }
    }
    return false;
}

// Tells whether this transition is urgent in the current state. The array ends with a null pointer
// and must hold at least one edge; the first edge's channel value chooses the case.
bool DiscreteState::isUrgentTransition(Transition transition)
{
    Edge* first = transition[0];
    int32_t a = syncValue(*first, this);
    if (a < 0) {
        if (!system_->getChannels().get(-a).urgent)
            return false;
        // Starts at 0, as the first edge's guard has not been checked on this path.
        for (int32_t k = 0; transition[k] != nullptr; ++k) {
            if (!transition[k]->evaluateIntegerGuard(this))
                return false;
        }
        return true;
    }
    // An urgent or committed source settles the matter before any channel or guard is looked at,
    // even for an edge that does not synchronise.
    if (urgentOrCommitted(*first->getSource()))
        return true;
    if (a == 0)
        return false;
    const Channel& channel = system_->getChannels().get(a);
    if (!channel.urgent || !first->evaluateIntegerGuard(this))
        return false;
    // For a broadcast the sender's guard is enough; the guards of the receivers are not consulted.
    if (channel.broadcast)
        return true;
    for (int32_t k = 1; transition[k] != nullptr; ++k) {
        if (!transition[k]->evaluateIntegerGuard(this))
            return false;
    }
    return true;
}

// An absent or empty transition answers false, so true means at least one process was checked.
bool DiscreteState::leavesNoLoopEntry(Transition transition) const
{
    if (transition == nullptr || transition[0] == nullptr)
        return false;
    for (int32_t k = 0; transition[k] != nullptr; ++k) {
        // Looks up where the process stands in this state, not the edge's source, so the answer
        // depends on whether the state is the one before or after the transition.
        if (locations_[transition[k]->getProcess()->getIndex()]->isLoopEntry())
            return false;
    }
    return true;
}

void DiscreteState::print(std::ostream& os, const char* mask)
{
    system_->printState(*this, os, mask);
}

void DiscreteState::printLocations(std::ostream& os, const char* mask) const
{
    system_->printLocations(*this, os, mask);
}

void DiscreteState::printVariables(std::ostream& os) { system_->printVariables(*this, os); }

// The counters live in the Location objects, which copied states share, so the counts add up
// across states. Two calls on the same state count its locations twice.
void DiscreteState::countEnteredLocations()
{
    for (int32_t p = 0; p < processCount_; ++p)
        locations_[p]->setEntryCount(locations_[p]->getEntryCount() + 1);
}

int32_t DiscreteState::getComparedCellCount() const { return system_->getComparedCellCount(); }
