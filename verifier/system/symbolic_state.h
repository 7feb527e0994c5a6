#ifndef KORVEN_VERIFIER_SYSTEM_SYMBOLIC_STATE_H
#define KORVEN_VERIFIER_SYSTEM_SYMBOLIC_STATE_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <utility>

#include "dbm/fed.h"
#include "verifier/system/state.h"
#include "verifier/system/system.h"

// A discrete state with a federation over all clocks of its system, and two
// words by which the search stages link it to its trace. States are taken
// from and given back to their system's pool of free states rather than
// created and deleted during a search.
class SymbolicState : public DiscreteState
{
public:
    // A state's value for the relation: a state covers another only when its
    // value is not larger. Its system holds it (System::setValueFunction).
    using ValueFunction = System::ValueFunction;

    SymbolicState(const SymbolicState&) = delete;
    SymbolicState& operator=(const SymbolicState&) = delete;
    ~SymbolicState() override = default;

    // The most recently recycled state of the system, with whatever it held
    // then; or, when the pool is empty, a new one: values 0, locations null,
    // an empty federation of the system's clocks, trace words 0 and -1.
    [[gnu::returns_nonnull]] static SymbolicState* allocate(System* system);
    // Back to its system's pool; nothing is reset. The caller lets go of it.
    // When the pool cannot grow the state is deleted instead, so that a
    // handle may give its state back while an exception passes.
    static void recycle(SymbolicState* state) noexcept;

    // Everything of the other state; the federation is shared.
    void assign(const SymbolicState& other);
    // A pooled copy: discrete part and trace words copied, federation shared.
    [[gnu::returns_nonnull]] SymbolicState* clone() const;
    [[gnu::returns_nonnull]] SymbolicState* duplicate() const { return clone(); }
    // A pooled state with this discrete part and trace words; its federation
    // is whatever the pool left in it.
    [[gnu::returns_nonnull]] SymbolicState* cloneDiscrete() const;
    // This discrete part and trace words into the target; its federation
    // stays.
    void copyDiscreteTo(SymbolicState& target) const;
    // Locations and compared cells equal; the other meta cells, federations
    // and trace words are not looked at.
    bool equalDiscrete(const SymbolicState& other) const;
    // Hooks for a federation form that needs a canonical shape; this one
    // does not.
    void canonize() {}
    void onRestore() {}

    // 0 different, 1 this includes other, 2 this is included in other, 3
    // equal. The discrete parts must be equal, uncompared meta cells aside; with a
    // value function a state covers only states whose value is not smaller.
    int32_t relation(const SymbolicState& other) const;
    // The value the state's system gives it; 0 without a value function.
    static int32_t evaluateValueFunction(SymbolicState* state)
    {
        const ValueFunction value = state->DiscreteState::getSystem()->getValueFunction();
        return value != nullptr ? value(state) : 0;
    }

    // Lets time pass, keeping the clocks that the current locations stop.
    void delay();

    // The protocol form: locations, constraints (every finite entry, or the
    // minimal graph) without the system's hidden trace clock, values, each
    // part ended by a line holding a dot. The federation must not be empty.
    void write(std::ostream& os, bool minimal);
    // The readable form for messages; a mask selects the processes shown.
    void print(std::ostream& os, const char* mask = nullptr);
    // The constraints of each member, members joined by " or ".
    void printZone(std::ostream& os) const;

    dbm::fed_t& getZone() { return zone_; }
    const dbm::fed_t& getZone() const { return zone_; }
    void setZone(const dbm::fed_t& zone) { zone_ = zone; }
    // Owned by the search stages; never read here.
    int32_t getTraceFlag() const { return traceFlag_; }
    void setTraceFlag(int32_t flag) { traceFlag_ = flag; }
    int32_t getTraceIndex() const { return traceIndex_; }
    void setTraceIndex(int32_t index) { traceIndex_ = index; }

    bool constrain(const dbm::difference_t* constraints, uint32_t n) override;
    bool satisfies(uint32_t i, uint32_t j, dbm::entry_t bound) override;
    void updateValue(uint32_t clock, int32_t value) override;
    void updateClock(uint32_t i, uint32_t j) override;
    bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) override;
    // A federation has no single clock value: both throw Bug.
    void setClockValue(uint32_t clock, double value) override;
    void getClockValue(uint32_t clock, double& value) override;
    SymbolicState* getSymbolicState() override { return this; }

private:
    // A state whose discrete block follows it in its pool record.
    explicit SymbolicState(System* system);
    // The record of the system's state pool for a new state, its block
    // after the state.
    static void* takeRecord(System& system);

    dbm::fed_t zone_;
    int32_t traceFlag_ = 0;
    int32_t traceIndex_ = -1;
};

// The owner of a state taken from a pool: the state goes back to its pool
// when the handle is destroyed or given another state, on every path, unless
// release or keep hands it over to a structure that keeps states by address.
// A handle may also only lend a state that someone else gives back: it is
// passed on like an owning one and gives nothing back. Moving passes the
// state on and leaves the source empty.
class PooledState
{
public:
    PooledState() noexcept = default;
    PooledState(std::nullptr_t) noexcept {}
    // Takes over a state that nobody else gives back.
    explicit PooledState(SymbolicState* state) noexcept
        : bits_(reinterpret_cast<uintptr_t>(state) | uintptr_t(state != nullptr))
    {
    }
    // A handle that shows the state and never gives it back.
    static PooledState lend(SymbolicState* state) noexcept
    {
        PooledState handle;
        handle.bits_ = reinterpret_cast<uintptr_t>(state);
        return handle;
    }
    PooledState(PooledState&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    PooledState& operator=(PooledState&& other) noexcept
    {
        const uintptr_t taken = std::exchange(other.bits_, 0);
        reset();
        bits_ = taken;
        return *this;
    }
    PooledState(const PooledState&) = delete;
    PooledState& operator=(const PooledState&) = delete;
    ~PooledState()
    {
        if (owns())
            SymbolicState::recycle(get());
    }

    SymbolicState* get() const noexcept { return reinterpret_cast<SymbolicState*>(bits_ & ~OWNED); }
    SymbolicState* operator->() const noexcept { return get(); }
    SymbolicState& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return bits_ != 0; }
    // Whether the handle gives its state back.
    bool owns() const noexcept { return (bits_ & OWNED) != 0; }

    // The state is kept by the caller from now on; the handle is empty. A
    // lent state stays its lender's.
    SymbolicState* release() noexcept
    {
        SymbolicState* state = get();
        bits_ = 0;
        return state;
    }
    // The caller keeps the state by its address from now on; the handle
    // goes on showing it, lent.
    SymbolicState* keep() noexcept
    {
        bits_ &= ~OWNED;
        return reinterpret_cast<SymbolicState*>(bits_);
    }
    // A handle with what this one has, the state or only its loan; this one
    // goes on showing the state, lent.
    PooledState take() noexcept
    {
        PooledState taken;
        taken.bits_ = bits_;
        bits_ &= ~OWNED;
        return taken;
    }
    // Gives an owned state back to its pool now; the handle is empty.
    void reset() noexcept
    {
        if (owns())
            SymbolicState::recycle(get());
        bits_ = 0;
    }

private:
    // States are aligned, so the lowest bit of the address is free to mark
    // a state the handle gives back.
    static constexpr uintptr_t OWNED = 1;
    static_assert(alignof(SymbolicState) > OWNED);

    uintptr_t bits_ = 0;
};

#endif
