// Passed lists: stages that remember explored states and let through only
// what they do not already cover. Unlike a passed/waiting list they keep no
// waiting states: successors come in through put and leave, minus their
// covered zones, to the next stage, and the checker that drives them stores
// the states it has explored with add.
//
// Three kinds: a bit table that keeps one bit per zone (an under-
// approximation: two zones whose hashes meet are taken for one), a list over
// the colour state set that keeps every zone, and a list over the set that
// keeps one zone per discrete state, the convex hull of all it was given (an
// over-approximation).
#ifndef KORVEN_VERIFIER_LISTS_PASSED_LIST_H
#define KORVEN_VERIFIER_LISTS_PASSED_LIST_H

#include "base/object.h"
#include "base/pipeline.h"
#include "verifier/system/successor.h"
#include "verifier/lists/bit_table.h"
#include "verifier/lists/css.h"

#include <cstdint>
#include <vector>

class SymbolicState;

class PassedList : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // True: the state went on to the next stage (whose answer is not read),
    // maybe with fewer zones or, in the convex-hull list, a wider one. False:
    // everything of it was covered; it stays with the caller's record.
    bool put(Successor* successor) override = 0;
    // Forgets every stored state.
    virtual void clear() = 0;
    // Stores the state's zones. The state stays with the caller, but its
    // federation may lose covered members or become its hull.
    virtual void add(SymbolicState* state) = 0;

protected:
    // Hands the successor to the next stage, if there is one.
    bool forward(Successor* successor);
};

// One bit per zone in a table of 2^n bits: setPassedSize sets n (27 until
// then), start makes the table.
class BitStatePassedList : public PassedList
{
public:
    // The table finds room among the store's blocks too.
    static BitStatePassedList* create(base::PageBlockStore& pageBlocks)
    {
        return new BitStatePassedList(pageBlocks);
    }

    // Bug outside the sizes a table takes.
    void setPassedSize(int32_t exponent);
    void start() override;
    // Drops the zones whose bits are set; the bits are only read.
    bool put(Successor* successor) override;
    void clear() override { table_.clear(); }
    // Sets the bit of every zone.
    void add(SymbolicState* state) override;

    const BitTable& table() const { return table_; }
    // The bit a zone of the state takes.
    uint32_t bitOf(const SymbolicState* state, const dbm::zone_t& zone);

private:
    explicit BitStatePassedList(base::PageBlockStore& pageBlocks) : table_(pageBlocks) {}
    // Raises Bug when the list is used before start.
    void requireTable() const;
    uint32_t discreteHash(const SymbolicState* state);

    BitTable table_;
    std::vector<int32_t> scratch_;
};

// Every zone of the states it was given, in nodes of the shared colour state
// set under one colour of its own.
class CSSPassedList : public PassedList
{
public:
    static CSSPassedList* create() { return new CSSPassedList; }

    CSSPassedList(const CSSPassedList&) = delete;
    CSSPassedList& operator=(const CSSPassedList&) = delete;
    ~CSSPassedList() override;

    // Empties the list and takes a colour of the new set.
    void setColourStates(CSS* css);
    // Drops the zones that stored ones cover; stored nodes stay, whatever
    // the state covers.
    bool put(Successor* successor) override;
    // Stores the zones that no stored node covers and removes the stored
    // nodes that one of them covers.
    void add(SymbolicState* state) override;
    void clear() override;

    uint32_t colour() const { return colour_; }
    // Stored zones.
    int32_t size() const { return css_ ? css_->getColourCount(colour_) : 0; }

protected:
    CSSPassedList() = default;
    // Raises Bug when the list has no set: the model checker always sends one.
    void requireSet() const;
    // A node for the zone under the list's colour, held by nobody.
    void store(CSS::DiscreteKey& key, const dbm::zone_t& zone);

    base::ObjectRef<CSS> css_;
    CSS::ColourSet ownColours_;
    // Put may not remove stored nodes; the set stays empty.
    CSS::ColourSet removableColours_;
    uint32_t colour_ = 0;
};

// One node per discrete state, whose zone only grows: the hull of every
// zone added for that discrete state.
class CHPassedList : public CSSPassedList
{
public:
    static CHPassedList* create() { return new CHPassedList; }

    // A state the stored zone does not cover goes on widened by it to their
    // hull; one that covers the stored zone goes on as it is.
    bool put(Successor* successor) override;
    // Stores the hull of the state and the stored zone in place of the
    // stored node; the state's federation becomes that hull.
    void add(SymbolicState* state) override;

private:
    CHPassedList() = default;
};

#endif
