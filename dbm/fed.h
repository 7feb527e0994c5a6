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
    // Copies share the header (one more share); moving swaps the headers.
    fed_t(const fed_t& other) : rep_(other.rep_) { ++rep_->shareCount; }
    fed_t& operator=(const fed_t& other);
    fed_t& operator=(fed_t&& other) noexcept;
    ~fed_t() { release(); }

    // ---- representation ----------------------------------------------------
    // Number of clocks, the reference clock included.
    uint32_t dimension() const { return rep_->dim; }
    // Number of members.
    uint32_t size() const { return rep_->size; }
    // No members.
    bool isEmpty() const { return rep_->size == 0; }
    // The first member node; null when empty.
    const fed_node_t* firstNode() const { return rep_->first; }
    // The header itself (shared or not).
    fed_rep_t* header() const { return rep_; }
    // More than one fed_t holds the header.
    bool isShared() const { return rep_->shareCount != 1; }
    // The first member; only for a federation that has members.
    const zone_t& front() const { return rep_->first->zone; }

    // Walks the members in list order.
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

    // A pooled header with these fields and share count 1.
    static fed_rep_t* allocateHeader(uint32_t dim, uint32_t size, fed_node_t* first);
    // Releases every member node and returns the header to its pool, whatever
    // its share count.
    static void freeHeader(fed_rep_t* rep);
    // A pooled node whose next is `next`; the caller sets its zone.
    static fed_node_t* allocateNode(fed_node_t* next);
    // Releases the node's zone and returns the node to its pool.
    static void freeNode(fed_node_t* node);
    // Puts a copy of every source node (sharing its zone) in front of
    // destination; returns the head (the copies in reverse order).
    static fed_node_t* copyNodes(const fed_node_t* source, fed_node_t* destination);
    // freeNode on every node of the list.
    static void freeNodes(fed_node_t* list);
    // Appends list b to list a and returns the head; either may be empty.
    static fed_node_t* concatenateNodes(fed_node_t* a, fed_node_t* b);

    // Gives a shared federation a private header whose nodes share the
    // members (listed in reverse order); a private header is kept.
    void unshare();
    // Empty, of dimension dim.
    void reset(uint32_t dim);
    // Empty, keeping the dimension.
    void clear();
    // Exactly z (shared); an empty z gives the empty federation of z's
    // dimension. z may be a member.
    void assignZone(const zone_t& z);
    // Exactly a new copy of m (this dimension).
    void assignMatrix(const entry_t* m);
    // Exactly the zone in which every clock is 0.
    void setOrigin();
    // Exactly the zone of all valuations.
    void setUnconstrained();

    // Links node in front of the members.
    void pushNode(fed_node_t* node);
    // Writes the member nodes into out in list order and empties the header
    // without releasing them; returns their count.
    uint32_t detachNodes(fed_node_t** out);
    // The members become exactly these count (>= 1) nodes in array order; the
    // old ones are released.
    void attachNodes(fed_node_t* const* nodes, uint32_t count);
    // Writes every member's matrix into out, in list order.
    void memberMatrices(const entry_t** out) const;
    // Whether a member holds z's very word (block); *node receives its node.
    bool findMember(const zone_t& z, const fed_node_t** node) const;
    // Unlinks and releases the first member holding z's very word; false when
    // none does.
    bool removeMember(const zone_t& z);
    // Moves other's members here (the shorter list first; this one on a tie)
    // and leaves other empty.
    void takeMembers(fed_t& other);
    // The same with other's members first.
    void takeMembersFront(fed_t& other);
    // The same with this federation's members first.
    void takeMembersBack(fed_t& other);
    // Interns every member (no unsharing: no value changes).
    void internMembers();

    // A hash that does not depend on the order of the members.
    uint32_t hash(uint32_t seed = 0) const;
    // The member texts joined by " || "; "false" when empty.
    std::string describe(const ClockAccessor& clocks, bool full) const;

    // ---- member-wise relations ---------------------------------------------
    // A federation counts as inside another when each of its members lies in
    // one single member of the other; see compareExact for the union.

    // Member-wise relation to other (SUBSET: every member of this lies in one
    // of other's); DIFFERENT across dimensions.
    relation_t compareMembers(const fed_t& other) const;
    // Member-wise relation to z; DIFFERENT across dimensions.
    relation_t compareZone(const zone_t& z) const;
    // As compareMatrix, but DIFFERENT when dim is not this dimension.
    relation_t compareMatrixOfDim(const entry_t* m, uint32_t dim) const;
    // Member-wise relation to m of this dimension; SUBSET for an empty
    // federation.
    relation_t compareMatrix(const entry_t* m, uint32_t dim) const;

    // Empty, or z non-empty and every member inside it.
    bool includedInZone(const zone_t& z) const;
    // Every member inside m (true when empty).
    bool includedInMatrix(const entry_t* m, uint32_t dim) const;
    // No member inside m.
    bool noMemberIncludedIn(const entry_t* m, uint32_t dim) const;
    // z is empty, or one single member contains it.
    bool containsZone(const zone_t& z) const;
    // One single member contains m.
    bool containsMatrix(const entry_t* m, uint32_t dim) const;
    // Some member of this overlaps some member of other.
    bool overlaps(const fed_t& other) const;
    // z is non-empty and overlaps some member.
    bool overlapsZone(const zone_t& z) const;
    // m overlaps some member.
    bool overlapsMatrix(const entry_t* m, uint32_t dim) const;

    // Some member satisfies zone_t::lowerBoundsZero.
    bool anyLowerBoundsZero() const;
    // Some member satisfies zone_t::noClockFixed.
    bool anyNoClockFixed() const;
    // Some member has no upper bound on any clock.
    bool hasUnboundedMember() const;
    // Some member's entry (i, j) is looser than bound.
    bool exceedsEntry(uint32_t i, uint32_t j, entry_t bound) const;
    // dim is this dimension and some member equals m.
    bool hasMemberEqualTo(const entry_t* m, uint32_t dim) const;
    // Some member slot holds an empty zone.
    bool hasEmptyMember() const;
    // Some member equals z; an empty z only needs the dimension to agree.
    bool hasMember(const zone_t& z) const;
    // Some member's upper bounds (i, 0), i >= 1, are all looser than m's;
    // with dim < 2, any member.
    bool hasMemberAboveUpperBounds(const entry_t* m, uint32_t dim) const;
    // The loosest entry (k, 0) over the members; INT32_MIN when empty.
    entry_t largestUpperEntry(uint32_t k) const;
    // The loosest entry at the flat matrix index over the members; INT32_MIN
    // when empty.
    entry_t largestEntry(uint32_t index) const;
    // The largest zone_t::maxRowDifference(k) below INF_VALUE over the members;
    // INF_VALUE when there is none.
    int32_t maxRowDifference(uint32_t k) const;

    // ---- union ---------------------------------------------------------------
    // A new member is admitted unless some member contains it; members that it
    // contains (or equals) are dropped.
    bool prepareAdd(const entry_t* m, uint32_t dim);
    // This := the union, admitting each member of other as prepareAdd says.
    fed_t& uniteWith(const fed_t& other);
    // The same for one zone (shared).
    fed_t& uniteWithZone(const zone_t& z);
    // The same for a new copy of m.
    fed_t& uniteWithMatrix(const entry_t* m);
    // The union, moving other's members here (after removeIncludedMembers) and
    // leaving other empty.
    fed_t& uniteAndTake(fed_t& other);
    // For unshared headers: drops from b the members that one of a strictly
    // contains, and from a those inside or equal to one of b.
    static void removeIncludedMembers(fed_rep_t* a, fed_rep_t* b);
    // Adds the makeStrict version of every member: each member and its strict
    // copy remain.
    void uniteWithStrict();

    // ---- intersection --------------------------------------------------------
    // Intersects every member of the unshared header with the non-empty z,
    // dropping emptied members; members containing z leave z once.
    static void intersectZone(fed_rep_t* rep, const zone_t& z, uint32_t dim);
    // The same with m; members containing m leave one new copy of it.
    static void intersectMatrix(fed_rep_t* rep, const entry_t* m, uint32_t dim);
    // This := this intersected with other, reduced.
    fed_t& intersectWith(const fed_t& other);
    // intersectWith without its quick cases; other must have members.
    fed_t& intersectWithUnchecked(const fed_t& other);
    // This := this intersected with z, reduced; an empty z empties it.
    fed_t& intersectZoneReduced(const zone_t& z);
    // This := this intersected with m, reduced.
    fed_t& intersectMatrixReduced(const entry_t* m);

    // ---- convex hull ---------------------------------------------------------
    // Replaces f's members (at least one) by their convex hull.
    static void hullMembers(fed_t& f);
    // The convex hull of the members as the only member (fewer than two:
    // nothing).
    void hullAll();
    // The convex hull of both federations as the only member.
    void hullWith(const fed_t& other);
    // The same with a zone.
    void hullWithZone(const zone_t& z);
    // The same with a matrix of this dimension.
    void hullWithMatrix(const entry_t* m);

    // A new federation of the members with an upper bound on some clock,
    // admitted by prepareAdd.
    fed_t boundedMembers() const;
    // The same for the members with no upper bound on any clock.
    fed_t unboundedMembers() const;

    // ---- removals and reduction ----------------------------------------------
    // reduce drops members entry-wise inside others and merges pairs whose
    // hull adds no valuation, comparing members from index start on with all
    // before them. Modes 1 and 2 of reduceByHull also let the other members
    // prove a hull exact.

    // Drops each member that one single member of other contains or equals.
    void removeMembersIncludedIn(const fed_t& other);
    // Drops each member entry-wise inside another of the header (of two equal
    // ones the later goes).
    static void removeIncludedWithin(fed_rep_t* rep, uint32_t dim);
    // Unlinks the members that hold an empty zone.
    void removeEmptyMembers();
    // The reduction above on a header, in mode 0.
    static void reduce(fed_rep_t* rep, uint32_t dim, uint32_t start);
    // The same in the given mode (0, 1 or 2).
    static void reduceByHull(fed_rep_t* rep, uint32_t dim, uint32_t start, int mode);
    // Convenience forms on this federation's own header (no unsharing needed:
    // the set of valuations does not change).
    void reduce(uint32_t start = 0) { reduce(rep_, rep_->dim, start); }
    void reduceByHull(int mode, uint32_t start = 0) { reduceByHull(rep_, rep_->dim, start, mode); }

    // ---- subtraction and exact relations -------------------------------------
    // Subtraction splits members into disjoint pieces along the constraints
    // of the minimal description of what is subtracted. The exact relations
    // compare the sets of valuations.

    // The node's non-empty zone minus b, as disjoint pieces cut along b's
    // needed constraints (bits, count >= 1); the node is reused as a piece or
    // freed.
    static fed_nodes_t subtractFromNode(fed_node_t* node, const entry_t* b, uint32_t dim,
                                        const uint32_t* bits, uint32_t count);
    // Removes the valuations of b from every member of the unshared header.
    static void subtractMatrixInPlace(fed_rep_t* rep, const entry_t* b, uint32_t dim);
    // This := this minus b.
    fed_t& subtractMatrix(const entry_t* b);
    // This := this minus z.
    fed_t& subtractZone(const zone_t& z);
    // This := this minus every member of other.
    fed_t& subtract(const fed_t& other);
    // past() of this minus b; the subtraction is left out when some member has
    // every upper bound looser than b's.
    void subtractMatrixThenPast(const entry_t* b);
    // The same with a zone (an empty z: past only).
    void subtractZoneThenPast(const zone_t& z);
    // The same with every member of other.
    void subtractThenPast(const fed_t& other);
    // This := the time predecessors of this from which it is reached without
    // passing through b, within invariant (may be null).
    void safePastAvoiding(const zone_t& b, const entry_t* invariant);
    // The same with b given as a matrix of dimension dim.
    void safePastAvoidingMatrix(const entry_t* b, uint32_t dim, const entry_t* invariant);
    // The same avoiding every member of avoid.
    void safePast(const fed_t& avoid, const entry_t* invariant);
    // This lies in the time predecessors of b that avoid every member of c.
    bool includedInSafePast(const fed_t& b, const fed_t& c) const;
    // Every valuation of this lies in other.
    bool includedIn(const fed_t& other) const;
    // Exact relation of the two sets of valuations.
    relation_t compareExact(const fed_t& other) const;
    // Exact relation to the zone of r; DIFFERENT across dimensions.
    relation_t compareMatrixExact(const entry_t* r, uint32_t dim) const;
    // Exact relation to z; DIFFERENT across dimensions.
    relation_t compareZoneExact(const zone_t& z) const;
    // Drops each member of f that the union of the others covers (in place:
    // the valuations stay).
    static void removeRedundantMembers(fed_t& f);
    // A new federation: the points at a non-strict upper bound of some clock,
    // less those that a member keeps under strict upper bounds.
    fed_t upperBoundary() const;
    // The same for non-strict lower bounds.
    fed_t lowerBoundary() const;
    // Replaces f's members by hull minus (hull minus f) when that needs fewer
    // members, in place.
    static void rebuildFromHull(fed_t& f);
    // Reduces each group of mutually touching members of f on its own, in
    // place.
    static void reduceByGroups(fed_t& f);

    // ---- transformations -----------------------------------------------------
    // Time successors of every member.
    void delay();
    // The same with the clocks in stopped (may be null) not advancing.
    void delayWithStopped(const clockBits* stopped);
    // Time predecessors of every member.
    void past();
    // The same with the clocks in stopped (may be null) not advancing.
    void pastWithStopped(const clockBits* stopped);
    // In every member: x_k takes any value >= 0, unrelated to the other clocks.
    void unconstrainClock(uint32_t k);
    // In every member: x_k loses its bounds from above.
    void unboundAbove(uint32_t k);
    // In every member: x_k loses its bounds from below, down to 0.
    void unboundBelow(uint32_t k);
    // unboundAbove for every clock.
    void unboundAllAbove();
    // unboundBelow for every clock.
    void unboundAllBelow();
    // x_k := value in every member.
    void assignClock(uint32_t k, int32_t value);
    // x_i := x_j in every member; nothing at all when i == j.
    void copyClock(uint32_t i, uint32_t j);
    // x_k := x_k + d in every member; nothing at all when d == 0.
    void shiftClock(uint32_t k, int32_t d);
    // x_i := x_j + d in every member (i == j shifts x_i); nothing at all when
    // i == j and d == 0.
    void updateClock(uint32_t i, uint32_t j, int32_t d);
    // Swaps x_i and x_j in every member.
    void exchangeClocks(uint32_t i, uint32_t j);
    // zone_t::relaxRow(k) on every member.
    void relaxRow(uint32_t k);
    // zone_t::relaxColumn(k) on every member.
    void relaxColumn(uint32_t k);
    // Every strict bound of every member becomes non-strict.
    void relaxAll();
    // Every finite upper bound (i, 0) of every member, strict or not, becomes
    // (c + 1, <) for its value c; then the members are closed again.
    void widenUpperBounds();

    // Restrictions of every member: emptied members are dropped, and false
    // means that none remains.

    // Non-strict lower bounds become strict.
    bool strictLowerBounds();
    // Non-strict upper bounds become strict.
    bool strictUpperBounds();
    // x_k == value.
    bool restrictClockValue(uint32_t k, int32_t value);
    // x_i - x_j within bound.
    bool restrictEntry(uint32_t i, uint32_t j, entry_t bound);
    // Every constraint at once.
    bool restrictAll(const difference_t* constraints, uint32_t count);
    // The same with the clocks of each constraint renamed through table.
    bool restrictAllMapped(const uint32_t* table, const difference_t* constraints, uint32_t count);
    // The same with the constraints as a span, or as [first, second).
    bool restrictAllMapped(const uint32_t* table, std::span<const difference_t> constraints);
    bool restrictAllMapped(const uint32_t* table,
                           std::pair<const difference_t*, const difference_t*> constraints);
    // zone_t::restrictOthersToZero(k) on every member, dropping emptied ones;
    // returns the largest upper bound value of x_k over the rest (INF_VALUE
    // when one is unbounded, 0 when none remains).
    int32_t restrictOthersToZero(uint32_t k);

    // Widens every member by the maximal constants (dbm_extrapolateMax): bounds
    // beyond a clock's constant are dropped or widened to it.
    void extrapolateMax(const int32_t* max);
    // The coarser widening the exploration uses (dbm_extrapolateMaxDiagonal): a
    // clock beyond its constant keeps only its widened lower bound, and bounds
    // on x_i - x_j above max[i] go, differences included.
    void extrapolateByMax(const int32_t* max);
    // extrapolateMax with separate constants for lower and upper bounds
    // (dbm_extrapolateLowerUpper).
    void extrapolateLowerUpper(const int32_t* lower, const int32_t* upper);
    // extrapolateByMax with separate constants for lower and upper bounds
    // (dbm_extrapolateLowerUpperDiagonal).
    void extrapolateByLowerUpper(const int32_t* lower, const int32_t* upper);
    // extrapolateMax that carries no valuation across the constraints from
    // first to last: members are split along them before and cut back after;
    // then reduced.
    void extrapolateKeepingConstraints(const difference_t* first, const difference_t* last,
                                       const int32_t* max);
    // c when the member meets c, else its negation (also for an empty member).
    static difference_t sideOf(const zone_t& member, const difference_t& c);
    // restrictEntry by c unless the member is empty.
    static void applySide(zone_t& member, const difference_t& c);

    // A new zone: each clock x_i strictly above bounds[i], and its lower
    // bound tightened further to the tightest one among the members.
    zone_t lowerBoundsZone(const int32_t* bounds) const;
    // zone_t::changeClocksByBits on every member; the dimension follows.
    void changeClocksByBits(const clockBits* oldBits, const clockBits* newBits, uint32_t words,
                            uint32_t* table);
    // zone_t::changeClocks on every member; the dimension becomes newDim.
    void changeClocks(uint32_t newDim, const int32_t* map);

    // ---- point queries -------------------------------------------------------
    // Valuations are arrays of doubles, index 0 the reference clock. The
    // delay queries return the smallest delay after which the point lies in
    // some member, and delayInterval also the largest delay reachable by
    // staying inside members one after another.

    // Some member contains the integer valuation.
    bool containsIntPoint(const int32_t* point, uint32_t dim) const;
    // Some member contains the real valuation.
    bool containsRealPoint(const double* point, uint32_t dim) const;
    // Some member has a valuation with x_i - x_j within bound.
    bool meetsConstraint(uint32_t i, uint32_t j, entry_t bound) const;
    // The smallest delay to enter, with the bound that decides it; false when
    // none is finite.
    bool delayBoundsFromPoint(const double* point, uint32_t dim, double* delay,
                              double* bound = nullptr, bool* strict = nullptr,
                              const clockBits* stopped = nullptr) const;
    // That smallest delay (lo) and the largest one (hi); false when there is no
    // finite lo.
    bool delayInterval(const double* point, uint32_t dim, double* lo, double* hi,
                       double* bound = nullptr, bool* strict = nullptr,
                       double* outBound = nullptr, bool* outStrict = nullptr,
                       const clockBits* stopped = nullptr) const;
    // The largest zone_t::maxPastDelayFromPoint over the members; true when
    // above 0.
    bool maxPastDelayFromPoint(const double* point, uint32_t dim, double* delay,
                               double limit) const;
    // zone_t::pickValuation on the first member; std::out_of_range when empty.
    double* pickValuation(double* out, const bool* freeClocks = nullptr) const;

private:
    void release()
    {
        if (--rep_->shareCount == 0) freeHeader(rep_);
    }
    void ensureUnshared() { if (rep_->shareCount != 1) unshare(); }
    // Gives up our share of a shared header (never its last) for rep, which
    // is had already.
    void leaveSharedFor(fed_rep_t* rep) noexcept;
    void adoptHeader(fed_rep_t* rep);
    template <typename Op> void forEachMember(Op op);
    template <typename Op> bool forEachMemberDropping(Op op);
    template <typename Join> void takeMembersJoined(fed_t& other, Join join);

    fed_rep_t* rep_;
};

// Unmaps the slabs of the federations' record pools that hold no record in
// use (releaseZonePools does it with the zones' blocks).
void releaseFederationPools() noexcept;
// What those pools have mapped.
std::size_t federationPoolBytes() noexcept;

// New federations of differences of zones and matrices.
fed_t subtractMatrices(const entry_t* a, const entry_t* b, uint32_t dim);
fed_t subtractMatrixFromZone(const zone_t& z, const entry_t* b);
fed_t subtractZones(const zone_t& a, const zone_t& b);
bool matrixIncludedInFederation(const entry_t* r, uint32_t dim, const fed_t& f);

}  // namespace dbm
