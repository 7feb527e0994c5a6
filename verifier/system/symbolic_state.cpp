/*
 * Takes states from their system's pool, gives them back, and copies, compares, delays and prints
 * them. Reuse comes first: a new state is built only when the free list yields none, in one slab
 * record that holds the object with its discrete block right behind it. Recycled states are not
 * reset, so whoever takes one must fill what it will read. Copying and comparing treat the
 * discrete part and the federation separately, while the clock operations pass straight to the
 * federation. The two printed forms differ in reader: one is for the protocol, the other for
 * messages.
 */
#include "verifier/system/symbolic_state.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dbm/dbm.h"
#include "dbm/scratch.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/system.h"

// The discrete block begins at the first byte past the object, so this constructor is valid only
// in a record sized by takeRecord. Built anywhere else, the block would lie outside the state's
// storage.
SymbolicState::SymbolicState(System* system)
    : DiscreteState(system, reinterpret_cast<char*>(this) + sizeof(SymbolicState)),
      zone_(uint32_t(system->getClockCount()))
{
}

void* SymbolicState::takeRecord(System& system)
{
    base::SlabPool& records = system.statePool_;
    const std::size_t bytes = sizeof(SymbolicState) + blockBytes(system);
    // True for the system's first state, which fixes the record size. Later states need the same
    // number of bytes and go straight to take. If the block has grown since, records already
    // mapped cannot be resized, hence the exception.
    if (records.recordBytes() < bytes) {
        // A system's shape is settled before its first state is made.
        if (records.mappedBytes() != 0)
            throw Bug("A state is larger than the system's first");
        records.setRecordBytes(bytes);
    }
    return records.take();
}

SymbolicState* SymbolicState::allocate(System* system)
{
    std::vector<SymbolicState*>& pool = system->getFreeStates();
    if (!pool.empty()) {
        SymbolicState* state = pool.back();
        pool.pop_back();
        // A null entry is dropped and a new state is made; the entries below it are not tried.
        if (state != nullptr)
            return state;
    }
    // The pool keeps room for every state made, so that giving one back,
    // which happens while an exception passes too, never allocates.
    if (pool.capacity() <= system->statesMade_)
        pool.reserve(std::max<std::size_t>(64, 2 * system->statesMade_));
    // The reserve above runs before a record is taken, so its failure leaves nothing to undo. It
    // starts with room for 64 states; at 64 made, 64 <= 64 asks for 128, so the capacity stays
    // ahead of the count.
    void* record = takeRecord(*system);
    SymbolicState* state;
    try {
        state = new (record) SymbolicState(system);
    } catch (...) {
        // A constructor that throws leaves no object to destroy, so only the raw record goes back,
        // and statesMade_ has not counted it yet.
        system->statePool_.give(record);
        throw;
    }
    ++system->statesMade_;
    return state;
}

// The state must not be null. Its system is read first because the fallback below destroys the
// state and still needs the pool.
void SymbolicState::recycle(SymbolicState* state) noexcept
{
    // Room was kept when the state was made; a pool that lost it (moved or
    // shrunk) destroys the state rather than fail.
    System* system = state->getSystem();
    try {
        system->getFreeStates().push_back(state);
    } catch (const std::bad_alloc&) {
        // The count covers living states only, as it decides how much room allocate reserves.
        --system->statesMade_;
        state->~SymbolicState();
        system->statePool_.give(state);
    }
}

void SymbolicState::assign(const SymbolicState& other)
{
    zone_ = other.zone_;
    other.copyDiscreteTo(*this);
}

SymbolicState* SymbolicState::clone() const
{
    SymbolicState* copy = allocate(getSystem());
    // The pooled state may still hold another state's contents; assign overwrites the federation,
    // the discrete part and both trace words.
    copy->assign(*this);
    return copy;
}

SymbolicState* SymbolicState::cloneDiscrete() const
{
    SymbolicState* copy = allocate(getSystem());
    copyDiscreteTo(*copy);
    return copy;
}

void SymbolicState::copyDiscreteTo(SymbolicState& target) const
{
    // Copying a state onto itself changes nothing, so assign may be called with the state itself.
    if (&target == this)
        return;
    target.copyDiscrete(*this);
    target.traceFlag_ = traceFlag_;
    target.traceIndex_ = traceIndex_;
}

namespace {

// Locations are compared by address, and the process count comes from the first state alone, so
// both states must belong to the same system.
bool sameLocations(const DiscreteState& a, const DiscreteState& b)
{
    for (int32_t p = 0; p < a.getProcessCount(); ++p) {
        if (a.getLocation(p) != b.getLocation(p))
            return false;
    }
    return true;
}

} // namespace

bool SymbolicState::equalDiscrete(const SymbolicState& other) const
{
    const auto cells = std::size_t(getComparedCellCount());
    return sameLocations(*this, other) &&
           std::equal(getVariables(), getVariables() + cells, other.getVariables());
}

int32_t SymbolicState::relation(const SymbolicState& other) const
{
    if (!equalDiscrete(other))
        return dbm::DIFFERENT;
    // Reached only with equal discrete parts, so the federations, and the value function if there
    // is one, decide the rest.
    const dbm::relation_t r = zone_.compareMembers(other.zone_);
    const ValueFunction valueFunction = DiscreteState::getSystem()->getValueFunction();
    if (valueFunction == nullptr) {
        if (r < dbm::DIFFERENT || r > dbm::EQUAL)
            throw Bug("Strange result from relation");
        return r;
    }
    // The value function only reads the states.
    auto* self = const_cast<SymbolicState*>(this);
    auto* that = const_cast<SymbolicState*>(&other);
    switch (r) {
    case dbm::DIFFERENT:
        return dbm::DIFFERENT;
    case dbm::SUPERSET:
        // Inclusion of the zones is not enough: the covering state must not have the larger value.
        // If this state includes the other and has value 5, an other value of 7 keeps SUPERSET,
        // while 3 makes the two DIFFERENT.
        return valueFunction(that) >= valueFunction(self) ? dbm::SUPERSET : dbm::DIFFERENT;
    case dbm::SUBSET:
        return valueFunction(self) >= valueFunction(that) ? dbm::SUBSET : dbm::DIFFERENT;
    case dbm::EQUAL: {
        // With equal federations the smaller value covers. Values 5 here and 3 there give SUBSET,
        // so this state counts as the covered one.
        const int32_t mine = valueFunction(self);
        const int32_t theirs = valueFunction(that);
        if (theirs < mine)
            return dbm::SUBSET;
        if (mine < theirs)
            return dbm::SUPERSET;
        return dbm::EQUAL;
    }
    default:
        throw Bug("Strange result from relation");
    }
}

void SymbolicState::delay()
{
    System* system = getSystem();
    if (system->hasStopWatches()) {
        // Stopped set and rated set, one bit per clock each; on the stack up
        // to 256 clocks.
        dbm::scratch_t<uint32_t, 16> rates(2 * std::size_t(system->getClockRateWords()));
        // The buffer holds the two sets one after the other, which is why twice the word count is
        // asked for. A false result falls through to the plain delay.
        if (system->evaluateClockRates(this, rates.get())) {
            system->setStoppedClocks(true);
            zone_.delayWithStopped(rates.get());
            return;
        }
    }
    zone_.delay();
}

bool SymbolicState::constrain(const dbm::difference_t* constraints, uint32_t n)
{
    return zone_.restrictAll(constraints, n);
}

bool SymbolicState::satisfies(uint32_t i, uint32_t j, dbm::entry_t bound)
{
    return zone_.meetsConstraint(i, j, bound);
}

void SymbolicState::updateValue(uint32_t clock, int32_t value) { zone_.assignClock(clock, value); }

void SymbolicState::updateClock(uint32_t i, uint32_t j)
{
    if (i != j)
        zone_.copyClock(i, j);
}

// Checks before it changes anything, so a refusal leaves the federation as it was. For offset -3
// it refuses if some valuation has clock j below 3; exactly 3 is allowed and gives clock i the
// value 0.
bool SymbolicState::updateClockOffset(uint32_t i, uint32_t j, int32_t offset)
{
    // One valuation below -offset would give clock i a negative value.
    if (offset < 0 && zone_.meetsConstraint(j, 0, dbm::makeBound(-offset, true)))
        return false;
    zone_.updateClock(i, j, offset);
    return true;
}

void SymbolicState::setClockValue(uint32_t, double) { throw Bug("SymbolicState: clock <- double"); }

void SymbolicState::getClockValue(uint32_t, double&) { throw Bug("SymbolicState: clock -> double"); }

namespace {

// Only the lowest bit of the entry is flipped for output: an entry of 11 is written as 10, and 10
// as 11.
void writeConstraint(std::ostream& os, uint32_t i, uint32_t j, dbm::entry_t e)
{
    os << i << ' ' << j << ' ' << (e ^ 1) << "\n.\n";
}

} // namespace

void SymbolicState::write(std::ostream& os, bool minimal)
{
    System* system = getSystem();
    for (int32_t p = 0; p < getProcessCount(); ++p)
        os << getLocation(p)->getTemplateNumber() << ' ';
    os << "\n.\n";

    if (zone_.isEmpty())
        throw Bug("An empty zone cannot be written");
    const dbm::zone_t& first = zone_.front();
    const uint32_t d = first.dimension();
    // Kept in 64 bits so that a negative index, meaning no hidden clock, equals no unsigned clock
    // number.
    const int64_t h = system->getTauClock();
    const auto hidden = [h](uint32_t k) { return int64_t(k) == h; };
    if (!minimal) {
        const dbm::entry_t* m = first.matrix();
        for (uint32_t i = 0; i < d; ++i) {
            for (uint32_t j = 0; j < d; ++j) {
                if (!hidden(i) && !hidden(j) && dbm::isFinite(m[i * d + j]))
                    writeConstraint(os, i, j, m[i * d + j]);
            }
        }
    } else {
        // The hidden clock is freed before the reduction, in a copy so that the state keeps its
        // zone. Otherwise x<=5 could count as redundant because of x<=h and h<=5, and would be
        // lost once the constraints on h are skipped.
        dbm::zone_t copy = first;
        if (h >= 0 && h < int64_t(d))
            copy.unconstrainClock(uint32_t(h));
        const dbm::entry_t* m = copy.matrix();
        dbm::scratch_t<dbm::clockBits, 64> bits(dbm::bitWords(d * d), 0);
        dbm_findNeededConstraints(m, d, bits.get());
        for (uint32_t i = 0; i < d; ++i) {
            for (uint32_t j = 0; j < d; ++j) {
                if (!hidden(i) && !hidden(j) && dbm::testBit(bits.get(), i * d + j))
                    writeConstraint(os, i, j, m[i * d + j]);
            }
        }
    }
    os << ".\n";

    for (int32_t index : system->getStateVariableList())
        os << system->variable(index).getValue(this) << ' ';
    for (int32_t index : system->getMetaVariableList()) {
        // Meta variables whose name starts with #, such as #depth and #dist, stay out of the
        // protocol form.
        const VariableHandle v = system->variable(index);
        if (v.getName().compare(0, 1, "#") != 0)
            os << v.getValue(this) << ' ';
    }
    os << "\n.\n";
}

void SymbolicState::print(std::ostream& os, const char* mask)
{
    System* system = getSystem();
    os << "\n";
    system->printLocations(*this, os, mask);
    os << "\n";
    printZone(os);
    os << " ";
    system->printVariables(*this, os);
    os << "\n";
}

namespace {

void printMember(std::ostream& os, const dbm::zone_t& zone, const System& system)
{
    const auto name = [&system](uint32_t clock) {
        return system.getVariable(system.getClockList()[clock])->getName();
    };
    const uint32_t d = zone.dimension();
    const dbm::entry_t* m = zone.matrix();
    const char* separator = "";
    // Row 0 bounds 0 minus a clock, so the sign is turned for printing: an entry of <=-3 becomes
    // x>=3. The plain x>=0 is left out, and widening before the negation avoids overflow.
    for (uint32_t j = 1; j < d; ++j) {
        const dbm::entry_t e = m[j];
        if (!dbm::isFinite(e) || e == dbm::LE_ZERO)
            continue;
        os << separator << name(j) << (dbm::isStrict(e) ? ">" : ">=")
           << -int64_t(dbm::boundValue(e));
        separator = ", ";
    }
    // Column 0 gives upper bounds such as x<=5, the other columns differences such as x-y<=2.
    // Clock 0 is the reference and is never named.
    for (uint32_t i = 1; i < d; ++i) {
        for (uint32_t j = 0; j < d; ++j) {
            const dbm::entry_t e = m[i * d + j];
            if (i == j || !dbm::isFinite(e))
                continue;
            os << separator << name(i);
            if (j != 0)
                os << "-" << name(j);
            os << (dbm::isStrict(e) ? "<" : "<=") << dbm::boundValue(e);
            separator = ", ";
        }
    }
}

} // namespace

// An empty federation prints nothing; parentheses appear only when there are several members to
// tell apart.
void SymbolicState::printZone(std::ostream& os) const
{
    const bool several = zone_.size() > 1;
    const char* separator = "";
    for (const dbm::zone_t& member : zone_) {
        os << separator;
        if (several)
            os << "(";
        printMember(os, member, *getSystem());
        if (several)
            os << ")";
        separator = " or ";
    }
}
