// Federations: finite unions of zones over one fixed set of clocks.
//
// A fed_t is one pointer to a pooled header that copies share; every change
// first makes the header private (copy-on-write). Members are zone_t values,
// so they share their matrices with other federations and zones.
//
// Members are non-empty, have the header's dimension and may overlap; their
// order means nothing but is kept and visible (text, iteration, tie-breaks).
// Making a shared header private lists the members in reverse order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "dbm/zone.h"

namespace dbm {

struct fed_node_t {
    fed_node_t* next;
    zone_t zone;
};

struct fed_rep_t {
    uint32_t size;
    fed_node_t* first;
    uint32_t shareCount;
    uint32_t dim;
};

// A list of member nodes with its length, as the splitting routines hand it on.
struct fed_nodes_t {
    uint32_t count;
    fed_node_t* list;
};

class fed_t {
public:
    // An empty federation of the given dimension (clocks + reference clock).
    explicit fed_t(uint32_t dim = 1);
    // Takes over a header (its share count already counts this handle).
    explicit fed_t(fed_rep_t* rep) : rep_(rep) {}
    // A federation holding one zone (empty zone: empty federation of its dimension).
    explicit fed_t(const zone_t& z);
    fed_t(const fed_t& other) : rep_(other.rep_) { ++rep_->shareCount; }
    fed_t& operator=(const fed_t& other);
    fed_t& operator=(fed_t&& other) noexcept;
    ~fed_t() { release(); }

    // ---- representation ----------------------------------------------------
    static fed_node_t* endMarker;

    uint32_t dimension() const { return rep_->dim; }
    uint32_t size() const { return rep_->size; }
    bool isEmpty() const { return rep_->size == 0; }
    const fed_node_t* firstNode() const { return rep_->first; }
    fed_rep_t* header() const { return rep_; }
    bool isShared() const { return rep_->shareCount != 1; }
    // The first member; only for a federation that has members.
    const zone_t& front() const { return rep_->first->zone; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = zone_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const zone_t*;
        using reference = const zone_t&;
        const_iterator() : node_(nullptr) {}
        explicit const_iterator(const fed_node_t* n) : node_(n) {}
        const zone_t& operator*() const { return node_->zone; }
        const zone_t* operator->() const { return &node_->zone; }
        const_iterator& operator++() { node_ = node_->next; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; node_ = node_->next; return old; }
        bool operator==(const const_iterator& o) const { return node_ == o.node_; }
        bool operator!=(const const_iterator& o) const { return node_ != o.node_; }
        const fed_node_t* node() const { return node_; }
    private:
        const fed_node_t* node_;
    };
    const_iterator begin() const { return const_iterator(rep_->first); }
    const_iterator end() const { return const_iterator(nullptr); }

    static fed_rep_t* allocateHeader(uint32_t dim, uint32_t size, fed_node_t* first);
    static void freeHeader(fed_rep_t* rep);
    static fed_node_t* allocateNode(fed_node_t* next);
    static void freeNode(fed_node_t* node);
    static fed_node_t* copyNodes(const fed_node_t* source, fed_node_t* destination);
    static void freeNodes(fed_node_t* list);
    static fed_node_t* concatenateNodes(fed_node_t* a, fed_node_t* b);

    // Gives a shared federation a private header whose nodes share the
    // members (listed in reverse order); a private header is kept.
    void unshare();
    void reset(uint32_t dim);
    void clear();
    void assignZone(const zone_t& z);
    void assignMatrix(const entry_t* m);
    void setOrigin();
    void setUnconstrained();

    void pushNode(fed_node_t* node);
    uint32_t detachNodes(fed_node_t** out);
    void attachNodes(fed_node_t* const* nodes, uint32_t count);
    void memberMatrices(const entry_t** out) const;
    bool findMember(const zone_t& z, const fed_node_t** node) const;
    bool removeMember(const zone_t& z);
    void takeMembers(fed_t& other);
    void takeMembersFront(fed_t& other);
    void takeMembersBack(fed_t& other);
    void internMembers();

    uint32_t hash(uint32_t seed = 0) const;
    std::string describe(const ClockAccessor& clocks, bool full) const;
    static uint32_t setMergeRule(uint32_t value);

    // ---- member-wise relations ---------------------------------------------
    // A federation counts as inside another when each of its members lies in
    // one single member of the other; see compareExact for the union.
    relation_t compareMembers(const fed_t& other) const;
    relation_t compareZone(const zone_t& z) const;
    relation_t compareMatrixOfDim(const entry_t* m, uint32_t dim) const;
    relation_t compareMatrix(const entry_t* m, uint32_t dim) const;

    bool includedInZone(const zone_t& z) const;
    bool includedInMatrix(const entry_t* m, uint32_t dim) const;
    bool noMemberIncludedIn(const entry_t* m, uint32_t dim) const;
    bool containsZone(const zone_t& z) const;
    bool containsMatrix(const entry_t* m, uint32_t dim) const;
    bool overlaps(const fed_t& other) const;
    bool overlapsZone(const zone_t& z) const;
    bool overlapsMatrix(const entry_t* m, uint32_t dim) const;

    bool anyLowerBoundsZero() const;
    bool anyNoClockFixed() const;
    bool hasUnboundedMember() const;
    bool exceedsEntry(uint32_t i, uint32_t j, entry_t bound) const;
    // Some member has a valuation with x_i - x_j within the bound; nothing
    // changes.
    bool satisfies(uint32_t i, uint32_t j, entry_t bound) const;
    bool hasMemberEqualTo(const entry_t* m, uint32_t dim) const;
    bool hasEmptyMember() const;
    bool hasMember(const zone_t& z) const;
    bool hasMemberAboveUpperBounds(const entry_t* m, uint32_t dim) const;
    entry_t largestUpperEntry(uint32_t k) const;
    entry_t largestEntry(uint32_t index) const;
    int32_t maxRowDifference(uint32_t k) const;

    // ---- union ---------------------------------------------------------------
    // A new member is admitted unless some member contains it; members that it
    // contains (or equals) are dropped.
    bool prepareAdd(const entry_t* m, uint32_t dim);
    fed_t& uniteWith(const fed_t& other);
    fed_t& uniteWithZone(const zone_t& z);
    fed_t& uniteWithMatrix(const entry_t* m);
    fed_t& uniteAndTake(fed_t& other);
    static void removeIncludedMembers(fed_rep_t* a, fed_rep_t* b);
    void uniteWithStrict();

    // ---- intersection --------------------------------------------------------
    static void intersectZone(fed_rep_t* rep, const zone_t& z, uint32_t dim);
    static void intersectMatrix(fed_rep_t* rep, const entry_t* m, uint32_t dim);
    fed_t& intersectWith(const fed_t& other);
    fed_t& intersectWithUnchecked(const fed_t& other);
    fed_t& intersectZoneReduced(const zone_t& z);
    fed_t& intersectMatrixReduced(const entry_t* m);

    // ---- convex hull ---------------------------------------------------------
    static void hullMembers(fed_t& f);
    void hullAll();
    void hullWith(const fed_t& other);
    void hullWithZone(const zone_t& z);
    void hullWithMatrix(const entry_t* m);

    fed_t boundedMembers() const;
    fed_t unboundedMembers() const;

    // ---- removals and reduction ----------------------------------------------
    // reduce drops members entry-wise inside others and merges pairs whose
    // hull adds no valuation, comparing members from index start on with all
    // before them. Modes 1 and 2 of reduceByHull also let the other members
    // prove a hull exact.
    void removeMembersIncludedIn(const fed_t& other);
    static void removeIncludedWithin(fed_rep_t* rep, uint32_t dim);
    void removeEmptyMembers();
    static void reduce(fed_rep_t* rep, uint32_t dim, uint32_t start);
    static void reduceByHull(fed_rep_t* rep, uint32_t dim, uint32_t start, int mode);
    // Convenience forms on this federation's own header (no unsharing needed:
    // the set of valuations does not change).
    void reduce(uint32_t start = 0) { reduce(rep_, rep_->dim, start); }
    void reduceByHull(int mode, uint32_t start = 0) { reduceByHull(rep_, rep_->dim, start, mode); }

    // ---- subtraction and exact relations -------------------------------------
    // Subtraction splits members into disjoint pieces along the constraints
    // of the minimal description of what is subtracted. The exact relations
    // compare the sets of valuations.
    static fed_nodes_t subtractFromNode(fed_node_t* node, const entry_t* b, uint32_t dim,
                                        const uint32_t* bits, uint32_t count);
    static void subtractMatrixInPlace(fed_rep_t* rep, const entry_t* b, uint32_t dim);
    fed_t& subtractMatrix(const entry_t* b);
    fed_t& subtractZone(const zone_t& z);
    fed_t& subtract(const fed_t& other);
    void subtractMatrixThenPast(const entry_t* b);
    void subtractZoneThenPast(const zone_t& z);
    void subtractThenPast(const fed_t& other);
    void safePastAvoiding(const zone_t& b, const entry_t* invariant);
    void safePastAvoidingMatrix(const entry_t* b, uint32_t dim, const entry_t* invariant);
    void safePast(const fed_t& avoid, const entry_t* invariant);
    bool includedInSafePast(const fed_t& b, const fed_t& c) const;
    bool includedIn(const fed_t& other) const;
    relation_t compareExact(const fed_t& other) const;
    relation_t compareMatrixExact(const entry_t* r, uint32_t dim) const;
    relation_t compareZoneExact(const zone_t& z) const;
    static void removeRedundantMembers(fed_t& f);
    fed_t upperBoundary() const;
    fed_t lowerBoundary() const;
    static void rebuildFromHull(fed_t& f);
    static void reduceByGroups(fed_t& f);

    // ---- transformations -----------------------------------------------------
    void delay();
    void delayWithStopped(const clockBits* stopped);
    void past();
    void pastWithStopped(const clockBits* stopped);
    void unconstrainClock(uint32_t k);
    void unboundAbove(uint32_t k);
    void unboundBelow(uint32_t k);
    void unboundAllAbove();
    void unboundAllBelow();
    void assignClock(uint32_t k, int32_t value);
    void copyClock(uint32_t i, uint32_t j);
    void shiftClock(uint32_t k, int32_t d);
    void updateClock(uint32_t i, uint32_t j, int32_t d);
    void exchangeClocks(uint32_t i, uint32_t j);
    void relaxRow(uint32_t k);
    void relaxColumn(uint32_t k);
    void relaxAll();
    void widenUpperBounds();
    bool strictLowerBounds();
    bool strictUpperBounds();
    bool restrictClockValue(uint32_t k, int32_t value);
    bool restrictEntry(uint32_t i, uint32_t j, entry_t bound);
    bool restrictAll(const difference_t* constraints, uint32_t count);
    bool restrictAllMapped(const uint32_t* table, const difference_t* constraints, uint32_t count);
    bool restrictAllMapped(const uint32_t* table, std::span<const difference_t> constraints);
    bool restrictAllMapped(const uint32_t* table,
                           std::pair<const difference_t*, const difference_t*> constraints);
    int32_t restrictOthersToZero(uint32_t k);

    void extrapolateMax(const int32_t* max);
    void extrapolateByMax(const int32_t* max);
    void extrapolateLowerUpper(const int32_t* lower, const int32_t* upper);
    void extrapolateByLowerUpper(const int32_t* lower, const int32_t* upper);
    void extrapolateKeepingConstraints(const difference_t* first, const difference_t* last,
                                       const int32_t* max);
    static difference_t sideOf(const zone_t& member, const difference_t& c);
    static void applySide(zone_t& member, const difference_t& c);

    zone_t lowerBoundsZone(const int32_t* bounds) const;
    void changeClocksByBits(const clockBits* oldBits, const clockBits* newBits, uint32_t words,
                            uint32_t* table);
    void changeClocks(uint32_t newDim, const int32_t* map);

    // ---- point queries -------------------------------------------------------
    // Valuations are arrays of doubles, index 0 the reference clock. The
    // delay queries return the smallest delay after which the point lies in
    // some member, and delayInterval also the largest delay reachable by
    // staying inside members one after another.
    bool containsIntPoint(const int32_t* point, uint32_t dim) const;
    bool containsRealPoint(const double* point, uint32_t dim) const;
    bool meetsConstraint(uint32_t i, uint32_t j, entry_t bound) const;
    bool delayBoundsFromPoint(const double* point, uint32_t dim, double* delay,
                              double* bound = nullptr, bool* strict = nullptr,
                              const clockBits* stopped = nullptr) const;
    bool delayInterval(const double* point, uint32_t dim, double* lo, double* hi,
                       double* bound = nullptr, bool* strict = nullptr,
                       double* outBound = nullptr, bool* outStrict = nullptr,
                       const clockBits* stopped = nullptr) const;
    bool maxPastDelayFromPoint(const double* point, uint32_t dim, double* delay,
                               double limit) const;
    double* pickValuation(double* out, const bool* freeClocks = nullptr) const;

private:
    void release()
    {
        if (--rep_->shareCount == 0) freeHeader(rep_);
    }
    void ensureUnshared() { if (rep_->shareCount != 1) unshare(); }
    void adoptHeader(fed_rep_t* rep);
    template <typename Op> void forEachMember(Op op);
    template <typename Op> bool forEachMemberDropping(Op op);
    template <typename Join> void takeMembersJoined(fed_t& other, Join join);

    fed_rep_t* rep_;
};

// New federations of differences of zones and matrices.
fed_t subtractMatrices(const entry_t* a, const entry_t* b, uint32_t dim);
fed_t subtractMatrixFromZone(const zone_t& z, const entry_t* b);
fed_t subtractZones(const zone_t& a, const zone_t& b);
bool matrixIncludedInFederation(const entry_t* r, uint32_t dim, const fed_t& f);

}  // namespace dbm
