// Member-wise relations, union, intersection, convex hull and reduction of
// federations.
#include <algorithm>
#include <climits>
#include <utility>

#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "dbm/fed_impl.h"
#include "dbm/scratch.h"

namespace dbm {

using namespace fedimpl;

// ---- member-wise relations -------------------------------------------------------

relation_t fed_t::compareMembers(const fed_t& other) const
{
    // The relation is read as two bits: 2 when each member of this lies in some member of the
    // other, 1 for the reverse, so EQUAL has both and DIFFERENT has neither. Two federations on
    // one header hold the same members. The dimension test has to come before any comparison,
    // because dbm_compare is given a single n for both matrices.
    if (rep_ == other.rep_) return EQUAL;
    if (rep_->dim != other.rep_->dim) return DIFFERENT;
    if (rep_->size == 0) return other.rep_->size == 0 ? EQUAL : SUBSET;
    if (other.rep_->size == 0) return SUPERSET;
    // compareMatrix asks the same two questions against a single matrix and needs no slot array.
    if (other.rep_->size == 1) return compareMatrix(other.front().matrix(), rep_->dim);

    const uint32_t n = rep_->dim;
    const uint32_t na = rep_->size;
    const uint32_t nb = other.rep_->size;
    // Slot j says through bit 1 that member j of this lies in some member of
    // the other, and through bit 0 that member j of the other lies in some
    // member of this; the two uses share one array.
    scratch_t<uint32_t, 64> slots(std::max(na, nb));
    base::fillWords(slots.get(), std::max(na, nb), 0);
    uint32_t j = 0;
    for (const fed_node_t* a = rep_->first; a != nullptr; a = a->next, ++j) {
        const entry_t* am = a->zone.matrix();
        uint32_t k = 0;
        for (const fed_node_t* b = other.rep_->first; b != nullptr; b = b->next, ++k) {
            // With both bits known, another comparison could add nothing to either slot. One
            // missing bit is enough to make the comparison necessary.
            if ((slots[j] & 2) != 0 && (slots[k] & 1) != 0) continue;
            const relation_t r = dbm_compare(am, b->zone.matrix(), n);
            slots[j] |= uint32_t(r) & 2;
            slots[k] |= uint32_t(r) & 1;
        }
    }
    // A bit survives the masking when every slot has it. Take this = {A, B} and the other = {C,
    // D}, with A and B inside C and nothing else related: both slots hold 2, so subset stays 2,
    // superset drops to 0 at slot 0, and the answer is SUBSET.
    uint32_t subset = 2;
    for (uint32_t i = 0; i < na && subset != 0; ++i) subset &= slots[i];
    uint32_t superset = 1;
    for (uint32_t i = 0; i < nb && superset != 0; ++i) superset &= slots[i];
    return relation_t(subset | superset);
}

// Judges member by member: bit 1 needs every member inside m, bit 0 needs one member that holds m.
// A matrix that two members cover together, but neither alone, does not get bit 0;
// compareMatrixExact handles that case. The caller has to make sure that dim is the dimension of
// this federation.
relation_t fed_t::compareMatrix(const entry_t* m, uint32_t dim) const
{
    if (rep_->size == 0) return SUBSET;
    if (rep_->size == 1) return dbm_compare(rep_->first->zone.matrix(), m, dim);
    uint32_t all = 2;
    uint32_t any = 0;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        const relation_t r = dbm_compare(node->zone.matrix(), m, dim);
        all &= uint32_t(r);
        any |= uint32_t(r) & 1;
    }
    return relation_t(all | any);
}

relation_t fed_t::compareMatrixOfDim(const entry_t* m, uint32_t dim) const
{
    if (dim != rep_->dim) return DIFFERENT;
    if (rep_->size == 0) return SUBSET;
    return compareMatrix(m, dim);
}

relation_t fed_t::compareZone(const zone_t& z) const
{
    if (z.dimension() != rep_->dim) return DIFFERENT;
    // Emptiness on both sides is settled before z.matrix() is read: two empty sides compare EQUAL,
    // and an empty z against members gives SUPERSET.
    if (rep_->size == 0) return z.isEmpty() ? EQUAL : SUBSET;
    if (z.isEmpty()) return SUPERSET;
    return compareMatrix(z.matrix(), rep_->dim);
}

// An empty federation is included in any zone, even one of another dimension, because the size is
// tested ahead of the dimension.
bool fed_t::includedInZone(const zone_t& z) const
{
    if (rep_->size == 0) return true;
    if (z.isEmpty() || z.dimension() != rep_->dim) return false;
    return includedInMatrix(z.matrix(), rep_->dim);
}

// This is exact although it looks at the members singly: a union lies in m just when each of its
// parts does. With no members the answer is true.
bool fed_t::includedInMatrix(const entry_t* m, uint32_t dim) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (!dbm_includedIn(node->zone.matrix(), m, dim)) return false;
    }
    return true;
}

bool fed_t::noMemberIncludedIn(const entry_t* m, uint32_t dim) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (dbm_includedIn(node->zone.matrix(), m, dim)) return false;
    }
    return true;
}

bool fed_t::containsZone(const zone_t& z) const
{
    if (z.isEmpty()) return true;
    if (z.dimension() != rep_->dim) return false;
    return containsMatrix(z.matrix(), rep_->dim);
}

// One member has to hold the whole of m. With the members 0 <= x <= 3 and 3 <= x <= 5, the matrix
// of 0 <= x <= 5 gives false although the two cover it. So false settles the matter for a single
// member, while zone_t::includedInFederation goes on to subtract when there are more.
bool fed_t::containsMatrix(const entry_t* m, uint32_t dim) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (dbm_includedIn(m, node->zone.matrix(), dim)) return true;
    }
    return false;
}

bool fed_t::overlaps(const fed_t& other) const
{
    if (rep_ == other.rep_) return rep_->size != 0;
    if (rep_->dim != other.rep_->dim) return false;
    for (const fed_node_t* a = rep_->first; a != nullptr; a = a->next) {
        for (const fed_node_t* b = other.rep_->first; b != nullptr; b = b->next) {
            if (dbm_overlaps(a->zone.matrix(), b->zone.matrix(), rep_->dim)) return true;
        }
    }
    return false;
}

bool fed_t::overlapsZone(const zone_t& z) const
{
    if (z.isEmpty() || z.dimension() != rep_->dim) return false;
    return overlapsMatrix(z.matrix(), rep_->dim);
}

bool fed_t::overlapsMatrix(const entry_t* m, uint32_t dim) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (dbm_overlaps(node->zone.matrix(), m, dim)) return true;
    }
    return false;
}

// ---- member predicates and extremes ------------------------------------------------

bool fed_t::anyLowerBoundsZero() const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.lowerBoundsZero()) return true;
    }
    return false;
}

bool fed_t::anyNoClockFixed() const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.noClockFixed()) return true;
    }
    return false;
}

bool fed_t::hasUnboundedMember() const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (dbm_allUpperUnbounded(node->zone.matrix(), rep_->dim)) return true;
    }
    return false;
}

bool fed_t::exceedsEntry(uint32_t i, uint32_t j, entry_t bound) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.exceedsEntry(i, j, bound)) return true;
    }
    return false;
}

bool fed_t::hasMemberEqualTo(const entry_t* m, uint32_t dim) const
{
    // equalsMatrix is not told the size of m, so a matrix of another dimension has to be turned
    // away here.
    if (dim != rep_->dim) return false;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.equalsMatrix(m)) return true;
    }
    return false;
}

bool fed_t::hasEmptyMember() const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.isEmpty()) return true;
    }
    return false;
}

bool fed_t::hasMember(const zone_t& z) const
{
    if (z.dimension() != rep_->dim) return false;
    // An empty zone of the right dimension counts as a member without a search, unlike
    // hasEmptyMember, which looks for an empty zone that is really on the list.
    if (z.isEmpty()) return true;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone == z) return true;
    }
    return false;
}

bool fed_t::hasMemberAboveUpperBounds(const entry_t* m, uint32_t dim) const
{
    // Without clocks there is no bound to exceed, so the presence of a member decides. Otherwise a
    // single member must be strictly above m in column 0 of each row from 1 to dim - 1; for dim 3
    // those are the entries 3 and 6. One member above m in the first clock and another in the
    // second are not enough.
    if (dim < 2) return rep_->size != 0;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        const entry_t* z = node->zone.matrix();
        uint32_t i = 1;
        while (i < dim && z[i * dim] > m[i * dim]) ++i;
        if (i == dim) return true;
    }
    return false;
}

entry_t fed_t::largestUpperEntry(uint32_t k) const { return largestEntry(k * rep_->dim); }

// The index is the flat position row * dim + column; largestUpperEntry passes k * dim for column 0
// of row k. An empty federation gives INT32_MIN, which a caller must not take for a bound.
entry_t fed_t::largestEntry(uint32_t index) const
{
    entry_t best = INT32_MIN;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        best = std::max(best, node->zone.matrix()[index]);
    }
    return best;
}

int32_t fed_t::maxRowDifference(uint32_t k) const
{
    int32_t best = 0;
    bool found = false;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        const int32_t d = node->zone.maxRowDifference(k);
        // Values above 0x3ffffffe are passed over, and 0x3fffffff is returned when nothing else
        // was seen. The found flag lets a negative value win: results of -5 and -3 give -3, where
        // a plain maximum with the initial best would give 0.
        if (d <= 0x3ffffffe && (!found || d > best)) {
            best = d;
            found = true;
        }
    }
    return found ? best : 0x3fffffff;
}

// ---- union -----------------------------------------------------------------------

namespace {

// prepareAdd on a private header, for a matrix that none of its members
// holds. The members it drops are moved onto *dropped rather than freed, so
// that they can go once what replaces them is linked.
bool dropMembersInside(fed_rep_t* rep, const entry_t* m, uint32_t dim, fed_node_t** dropped)
{
    // The relation r is that of the member to m. SUPERSET means that m brings nothing new; SUBSET
    // and EQUAL both drop the member, so an equal one is replaced by m. The walk goes on after a
    // SUPERSET because members inside m may still follow; they lie in the larger member too, so
    // dropping them loses no valuation.
    bool add = true;
    fed_node_t** link = &rep->first;
    while (*link != nullptr) {
        fed_node_t* node = *link;
        const relation_t r = dbm_compare(node->zone.matrix(), m, dim);
        if (r == SUPERSET) {
            add = false;
        } else if (r != DIFFERENT) {
            *link = node->next;
            node->next = *dropped;
            *dropped = node;
            --rep->size;
            // *link already names the following node, so link stays where it is; moving it on
            // would skip a member.
            continue;
        }
        link = &node->next;
    }
    return add;
}

// The end of a union's step: the new member that make() gives (handed the
// node to link it in front of) when add says so, then the dropped members
// go. When memory runs out for the new member, the dropped ones are linked
// back instead, so that the federation keeps every valuation it had.
template <typename Make>
void addInPlaceOfDropped(fed_rep_t* rep, fed_node_t* dropped, bool add, Make make)
{
    // make() runs while the dropped members are still held here, and they are freed once the new
    // one is linked. When add is false they lie inside the member that holds m, so they can go
    // with nothing put in their place.
    if (add) {
        fed_node_t* node;
        try {
            node = make(rep->first);
        } catch (...) {
            // The dropped members return one by one at the front, so the set is restored but the
            // order of the list may differ.
            while (dropped != nullptr) {
                fed_node_t* next = dropped->next;
                dropped->next = rep->first;
                rep->first = dropped;
                ++rep->size;
                dropped = next;
            }
            throw;
        }
        rep->first = node;
        ++rep->size;
    }
    fed_t::freeNodes(dropped);
}

}  // namespace

// Makes room for m and tells whether m still has to be linked, which is left to the caller. The
// members inside m are freed at once here, whereas the unions hold them back until the new node
// exists. reduceByHull ignores the answer: it calls this just to drop pieces that lie inside m.
bool fed_t::prepareAdd(const entry_t* m, uint32_t dim)
{
    const zone_t hold = holdMatrix(rep_, m);
    ensureUnshared();
    fed_node_t* dropped = nullptr;
    const bool add = dropMembersInside(rep_, m, dim, &dropped);
    freeNodes(dropped);
    return add;
}

fed_t& fed_t::uniteWith(const fed_t& other)
{
    if (rep_ == other.rep_ || other.rep_->size == 0) return *this;
    if (rep_->size == 0) {
        // An empty federation becomes one more owner of the other's header instead of copying its
        // nodes, so the count goes up by one. The dimension comes along with the header. Sharing
        // of this kind is why the list editing further down starts with ensureUnshared.
        ++other.rep_->shareCount;
        adoptHeader(other.rep_);
        return *this;
    }
    ensureUnshared();
    // The other's members keep their matrices alive while ours are dropped.
    for (const fed_node_t* b = other.rep_->first; b != nullptr; b = b->next) {
        // The other's members are added one at a time against the list as it then stands, so a
        // later one can drop one that was added before it.
        fed_node_t* dropped = nullptr;
        const bool add = dropMembersInside(rep_, b->zone.matrix(), rep_->dim, &dropped);
        addInPlaceOfDropped(rep_, dropped, add, [&](fed_node_t* next) {
            fed_node_t* node = allocateNode(next);
            node->zone = b->zone;
            return node;
        });
    }
    return *this;
}

fed_t& fed_t::uniteWithZone(const zone_t& zone)
{
    const zone_t z(zone);  // may be one of our own members
    if (rep_->size == 0) {
        assignZone(z);
        return *this;
    }
    // An empty zone adds nothing, and it has to leave here because dropMembersInside needs a
    // matrix to compare with.
    if (z.isEmpty()) return *this;
    ensureUnshared();
    fed_node_t* dropped = nullptr;
    const bool add = dropMembersInside(rep_, z.matrix(), rep_->dim, &dropped);
    addInPlaceOfDropped(rep_, dropped, add, [&](fed_node_t* next) {
        fed_node_t* node = allocateNode(next);
        node->zone = z;
        return node;
    });
    return *this;
}

fed_t& fed_t::uniteWithMatrix(const entry_t* m)
{
    const zone_t hold = holdMatrix(rep_, m);
    if (rep_->size == 0) {
        assignMatrix(m);
        return *this;
    }
    ensureUnshared();
    fed_node_t* dropped = nullptr;
    const bool add = dropMembersInside(rep_, m, rep_->dim, &dropped);
    addInPlaceOfDropped(rep_, dropped, add, [&](fed_node_t* next) {
        // The zone is built before the node is allocated: if memory runs out at either step, no
        // half-made node is left over, since z releases its own matrix.
        zone_t z(m, rep_->dim);
        fed_node_t* node = allocateNode(next);
        node->zone = std::move(z);
        return node;
    });
    return *this;
}

fed_t& fed_t::uniteAndTake(fed_t& other)
{
    if (&other == this || other.rep_->size == 0) return *this;
    // Both lists are edited below, so both headers must be private. If the two federations shared
    // one header, each now has its own nodes; the twins then meet as EQUAL and this side's copies
    // go, so no duplicates are joined.
    ensureUnshared();
    other.ensureUnshared();
    removeIncludedMembers(rep_, other.rep_);
    takeMembers(other);
    return *this;
}

// Compares across the two lists and not within either. A member of b inside x goes; an x inside or
// equal to a member of b goes, so of two equal members b's is kept. Either size may shrink, so a
// caller has to read both again afterwards.
void fed_t::removeIncludedMembers(fed_rep_t* a, fed_rep_t* b)
{
    fed_node_t** xl = &a->first;
    while (*xl != nullptr && b->first != nullptr) {
        fed_node_t* x = *xl;
        bool removedX = false;
        fed_node_t** yl = &b->first;
        while (*yl != nullptr) {
            const relation_t r = x->zone.compare((*yl)->zone);
            if (r == SUPERSET) {
                unlinkNode(yl);
                --b->size;
            } else if (r != DIFFERENT) {
                unlinkNode(xl);
                --a->size;
                removedX = true;
                break;
            } else {
                yl = &(*yl)->next;
            }
        }
        // A removed x leaves its successor in *xl, so the link moves on just when x stayed. The
        // break above is needed for the same removal: x is freed and must not be compared again.
        if (!removedX) xl = &x->next;
    }
}

void fed_t::uniteWithStrict()
{
    if (rep_->size == 0) return;
    ensureUnshared();
    fed_t copies(rep_->dim);
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.isEmpty()) continue;
        fed_node_t* copy = allocateNode(nullptr);
        copy->zone = node->zone;
        copies.pushNode(copy);
    }
    // The copies are linked before any member is made strict (which copies
    // its matrix): when memory runs out on the way, every valuation stays.
    fed_node_t* node = rep_->first;
    // The first node and the count are taken before the join, so the loop visits exactly the old
    // members, whichever end of the list the copies went to. In the end each non-empty zone is
    // there both as it was and made strict.
    uint32_t count = rep_->size;
    takeMembers(copies);
    for (; count != 0; --count, node = node->next) {
        if (!node->zone.isEmpty()) node->zone.makeStrict();
    }
}

// ---- intersection --------------------------------------------------------------------

namespace {

// Intersects every member with m, dropping the members left empty. A shared
// member strictly containing m becomes m itself, which replacement() gives;
// m is kept once.
template <typename Replacement>
void intersectMembers(fed_rep_t* rep, const entry_t* m, uint32_t dim, Replacement replacement)
{
    // Once one member has turned into m, further ones of that kind would be copies of it. With two
    // shared members that both strictly contain m, the first becomes m, the second is unlinked,
    // and the size goes from 2 to 1. The members left may still include one another, so the
    // callers run reduce next.
    bool replaced = false;
    fed_node_t** link = &rep->first;
    while (*link != nullptr) {
        fed_node_t* node = *link;
        if (node->zone.intersectMatrix(m, dim)) {
            if (!replaced) {
                node->zone = replacement();
                replaced = true;
            } else {
                unlinkNode(link);
                --rep->size;
                continue;
            }
        } else if (node->zone.isEmpty()) {
            unlinkNode(link);
            --rep->size;
            continue;
        }
        link = &node->next;
    }
}

}  // namespace

void fed_t::intersectZone(fed_rep_t* rep, const zone_t& z, uint32_t dim)
{
    intersectMembers(rep, z.matrix(), dim, [&] { return z; });
}

void fed_t::intersectMatrix(fed_rep_t* rep, const entry_t* m, uint32_t dim)
{
    intersectMembers(rep, m, dim, [&] { return zone_t(m, dim); });
}

fed_t& fed_t::intersectWith(const fed_t& other)
{
    if (rep_ == other.rep_) return *this;
    if (other.rep_->size == 0) {
        clear();
        return *this;
    }
    if (rep_->size == 0) return *this;
    return intersectWithUnchecked(other);
}

// Spreads the intersection over the other's members: F ∩ (B1 ∪ B2) is (F ∩ B1) ∪ (F ∩ B2). The
// other must have at least one member, because its first node is read without a test;
// intersectWith and the safe past methods check that before they call.
fed_t& fed_t::intersectWithUnchecked(const fed_t& other)
{
    ensureUnshared();
    const uint32_t n = rep_->dim;
    // Keep the other alive and unchanged even when it shares our old header.
    const fed_t keep(other);
    local_rep_t acc(n);
    uint32_t start = 0;
    const fed_node_t* b = keep.rep_->first;
    for (; b->next != nullptr; b = b->next) {
        // A copy of our list is cut for each of the other's members but the last, for which our
        // own nodes are cut in place. With 2 members here and 3 in the other, two copies are made
        // and up to 6 zones arise before reduction.
        local_rep_t piece(n, rep_->size, copyNodes(rep_->first, nullptr));
        intersectZone(&piece, b->zone, n);
        acc.first = concatenateNodes(acc.first, piece.first);
        acc.size += piece.size;
        piece.first = nullptr;
        // start counts the members that were reduced in earlier rounds. The new ones stand behind
        // them, so reduce tries the pairs that involve a new member and leaves the old pairs
        // alone.
        reduce(&acc, n, start);
        start = acc.size;
    }
    intersectZone(rep_, b->zone, n);
    // The accumulated members have to go in front, because start still counts them from the head
    // of the list.
    rep_->first = concatenateNodes(acc.first, rep_->first);
    rep_->size += acc.size;
    acc.first = nullptr;
    reduce(rep_, n, start);
    return *this;
}

fed_t& fed_t::intersectZoneReduced(const zone_t& zone)
{
    const zone_t z(zone);
    if (z.isEmpty()) {
        clear();
        return *this;
    }
    if (rep_->size == 0) return *this;
    ensureUnshared();
    intersectZone(rep_, z, rep_->dim);
    // Reduction begins at 0 because the cut may have changed any member: zones that were unrelated
    // before can now include one another or merge.
    reduce(rep_, rep_->dim, 0);
    return *this;
}

fed_t& fed_t::intersectMatrixReduced(const entry_t* m)
{
    const zone_t hold = holdMatrix(rep_, m);
    if (rep_->size == 0) return *this;
    ensureUnshared();
    intersectMatrix(rep_, m, rep_->dim);
    reduce(rep_, rep_->dim, 0);
    return *this;
}

// ---- convex hull -------------------------------------------------------------------------

void fed_t::hullMembers(fed_t& f)
{
    // There must be at least one member, since first->next is read right away. The first node
    // grows into the hull and ends as the sole member.
    f.ensureUnshared();
    fed_node_t* first = f.rep_->first;
    fed_node_t* node = first->next;
    // Each member is unlinked before it goes: the hull may copy its matrix,
    // and when memory runs out for that, the list must hold no freed node.
    while (node != nullptr) {
        fed_node_t* next = node->next;
        first->zone.hullWith(node->zone);
        first->next = next;
        --f.rep_->size;
        freeNode(node);
        node = next;
    }
}

void fed_t::hullAll()
{
    if (rep_->size >= 2) hullMembers(*this);
}

void fed_t::hullWith(const fed_t& other)
{
    // Our own members are merged first, so this ends with at most one zone even when the other is
    // empty. The other's hull is gathered in h before our member grows.
    hullAll();
    if (other.rep_->size == 0) return;
    zone_t h(other.rep_->dim);
    h.hullWithFederation(other);
    if (rep_->size == 0) {
        assignZone(h);
        return;
    }
    ensureUnshared();
    rep_->first->zone.hullWith(h);
}

void fed_t::hullWithZone(const zone_t& zone)
{
    // The copy has to come before hullAll, which frees members, as zone may be one of them.
    const zone_t z(zone);
    hullAll();
    if (z.isEmpty()) return;
    if (rep_->size == 0) {
        assignZone(z);
        return;
    }
    ensureUnshared();
    rep_->first->zone.hullWith(z);
}

void fed_t::hullWithMatrix(const entry_t* m)
{
    const zone_t hold = holdMatrix(rep_, m);
    hullAll();
    if (rep_->size == 0) {
        assignMatrix(m);
        return;
    }
    ensureUnshared();
    rep_->first->zone.hullWithMatrix(m);
}

fed_t fed_t::boundedMembers() const
{
    fed_t result(rep_->dim);
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        // uniteWithZone also drops members that lie inside others, so the result can be shorter
        // than the number of matching members. unboundedMembers uses the same test the other way
        // round, so each member passes exactly one of the two.
        if (!dbm_allUpperUnbounded(node->zone.matrix(), rep_->dim)) result.uniteWithZone(node->zone);
    }
    return result;
}

fed_t fed_t::unboundedMembers() const
{
    fed_t result(rep_->dim);
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (dbm_allUpperUnbounded(node->zone.matrix(), rep_->dim)) result.uniteWithZone(node->zone);
    }
    return result;
}

// ---- removals ----------------------------------------------------------------------------

void fed_t::removeMembersIncludedIn(const fed_t& other)
{
    if (rep_ == other.rep_) {
        clear();
        return;
    }
    if (other.rep_->size == 0 || rep_->size == 0) return;
    ensureUnshared();
    const uint32_t n = other.rep_->dim;
    fed_node_t** link = &rep_->first;
    while (*link != nullptr) {
        const zone_t& x = (*link)->zone;
        bool covered = false;
        // dbm_compare is given one n for both matrices, so a member of another dimension is never
        // compared and stays.
        if (x.dimension() == n) {
            for (const fed_node_t* y = other.rep_->first; y != nullptr && !covered; y = y->next) {
                const relation_t r = dbm_compare(y->zone.matrix(), x.matrix(), n);
                // A single y has to hold the whole of x. An x that two members cover together
                // stays; removeRedundantMembers finds such cases.
                covered = r == SUPERSET || r == EQUAL;
            }
        }
        if (covered) {
            unlinkNode(link);
            --rep_->size;
        } else {
            link = &(*link)->next;
        }
    }
}

void fed_t::removeIncludedWithin(fed_rep_t* rep, uint32_t dim)
{
    if (rep->size < 2) return;
    fed_node_t** xl = &rep->first;
    while (*xl != nullptr) {
        fed_node_t* x = *xl;
        bool removedX = false;
        // Each x is compared with the members behind it, so of two equal members the earlier one
        // is kept. When x itself goes, yl would point into the freed node, which is why the inner
        // loop has to end there.
        fed_node_t** yl = &x->next;
        while (*yl != nullptr) {
            const relation_t r = dbm_compare(x->zone.matrix(), (*yl)->zone.matrix(), dim);
            if (r == SUPERSET || r == EQUAL) {
                unlinkNode(yl);
                --rep->size;
            } else if (r == SUBSET) {
                unlinkNode(xl);
                --rep->size;
                removedX = true;
                break;
            } else {
                yl = &(*yl)->next;
            }
        }
        if (!removedX) xl = &x->next;
    }
}

void fed_t::removeEmptyMembers()
{
    ensureUnshared();
    fed_node_t** link = &rep_->first;
    while (*link != nullptr) {
        if ((*link)->zone.isEmpty()) {
            unlinkNode(link);
            --rep_->size;
        } else {
            link = &(*link)->next;
        }
    }
}

// ---- reduction -----------------------------------------------------------------------------

namespace {

// X is the earlier member and Y the one that reduceByHull is working on. Equal zones come out as
// Y_IN_X, so the later one goes.
enum class pair_t { SEPARATED, Y_IN_X, X_IN_Y, OTHER };

// One pass over the clock pairs of two members: a gap on some difference,
// entry-wise inclusion either way, and the number of rows whose constraints
// the two share.
pair_t examinePair(const entry_t* x, const entry_t* y, uint32_t n, uint32_t* facets)
{
    bool yInX = true;
    bool xInY = true;
    // A row i counts as shared when both bounds on its difference with some j < i agree. With n =
    // 2 the count starts at 1, so that one-clock zones also pass the `facets != 0` gate of the
    // wider modes.
    uint32_t shared = n < 3 ? 1 : 0;
    for (uint32_t i = 1; i < n; ++i) {
        bool rowShared = false;
        for (uint32_t j = 0; j < i; ++j) {
            const entry_t xij = x[i * n + j];
            const entry_t xji = x[j * n + i];
            const entry_t yij = y[i * n + j];
            const entry_t yji = y[j * n + i];
            // An entry is twice the bound, plus 1 when the bound is weak. Y with x <= 3 (7) and X
            // with x >= 4 (-7) give 7 - 7 - 1 = -1, so there is a gap. x < 5 (10) and x >= 5 (-9)
            // give 1: they share no point, yet nothing lies between them, so they may still merge.
            // x < 5 and x > 5 (-10) give 0, since the value 5 is missing.
            if (isFinite(xji) && isFinite(yij) && int64_t(xji) + yij - (xji & yij & 1) <= 0) {
                return pair_t::SEPARATED;
            }
            if (isFinite(xij) && isFinite(yji) && int64_t(xij) + yji - (xij & yji & 1) <= 0) {
                return pair_t::SEPARATED;
            }
            yInX = yInX && yij <= xij && yji <= xji;
            xInY = xInY && xij <= yij && xji <= yji;
            if (xij == yij && xji == yji) rowShared = true;
        }
        if (rowShared) ++shared;
    }
    *facets = shared;
    if (yInX) return pair_t::Y_IN_X;
    if (xInY) return pair_t::X_IN_Y;
    return pair_t::OTHER;
}

bool allIncludedIn(const fed_t& d, const entry_t* x, uint32_t n)
{
    for (const zone_t& piece : d) {
        if (!dbm_includedIn(piece.matrix(), x, n)) return false;
    }
    return true;
}

}  // namespace

void fed_t::reduce(fed_rep_t* rep, uint32_t dim, uint32_t start) { reduceByHull(rep, dim, start, 0); }

// Takes each member y from position start on and tries it against those before it: included zones
// go, and two zones whose hull adds nothing become one, so the union stays the same. The first
// start members are taken as reduced among themselves. Mode 0 looks at the pair alone; the wider
// modes let the remaining members help to fill the hull. The header must not be shared, as nodes
// are edited in place.
void fed_t::reduceByHull(fed_rep_t* rep, uint32_t n, uint32_t start, int mode)
{
    if (rep->size < 2) return;
    fed_node_t** yl = &rep->first;
    for (uint32_t i = 0; i < start; ++i) {
        if (*yl == nullptr) return;
        yl = &(*yl)->next;
    }
    if (*yl == nullptr) return;

    if (n < 2) {
        // Every zone of dimension 1 is the same zone.
        if (yl == &rep->first) yl = &rep->first->next;
        // One zone is enough here: with a start of 0 the first member is kept, with a larger start
        // those before it are, and the rest goes.
        while (*yl != nullptr) {
            unlinkNode(yl);
            --rep->size;
        }
        return;
    }

    const bool strictMergeGate = mode == 0;
    while (*yl != nullptr) {
        fed_node_t* y = *yl;
        bool removedY = false;
        fed_node_t** xl = &rep->first;
        // y itself ends the walk; members behind it get their turn as y later.
        while (*xl != y) {
            fed_node_t* x = *xl;
            uint32_t facets = 0;
            const pair_t p = examinePair(x->zone.matrix(), y->zone.matrix(), n, &facets);
            if (p == pair_t::SEPARATED) {
                xl = &x->next;
                continue;
            }
            if (p == pair_t::Y_IN_X) {
                unlinkNode(yl);
                --rep->size;
                removedY = true;
                break;
            }
            if (p == pair_t::X_IN_Y) {
                // If x stands right before y, yl is the link inside x, which is about to be freed.
                // It moves to the link that will point to y once x is gone. The merge below needs
                // the same step.
                if (yl == &x->next) yl = xl;
                unlinkNode(xl);
                --rep->size;
                continue;
            }
            // There are n - 1 clock rows, so the strict gate lets at most one row differ: n = 4
            // needs 2 shared rows of 3. The wider gate is content with one. This just saves costly
            // trials; the subtraction below decides about the merge.
            const bool gate = strictMergeGate ? facets + 2 >= n : facets != 0;
            if (!gate) {
                xl = &x->next;
                continue;
            }
            // Merge trial: the hull adds no valuation when hull minus Y lies
            // in X (or, in the wider modes, in the other members).
            zone_t hull = y->zone;
            hull.hullWith(x->zone);
            // Y lies in the hull: no overlap test before the split.
            fed_t rest = subtractFromContaining(hull, y->zone.matrix());
            // If X holds what the hull has beyond Y, the hull is exactly the union of X and Y. For
            // X with 0 <= x <= 2 and Y with 2 <= x <= 5 the hull is 0 <= x <= 5, what is left is 0
            // <= x < 2, and the two merge.
            bool merged = rest.isEmpty() || allIncludedIn(rest, x->zone.matrix(), n);
            if (!merged && mode != 0) {
                rest.subtractZone(x->zone);
                // What X leaves open may lie in other members. Mode 1 drops a piece when one
                // member holds it whole, and adds nothing despite the name of the call. The other
                // wider mode cuts the pieces, so that several members can cover one piece
                // together.
                for (const fed_node_t* w = rep->first; w != nullptr && !rest.isEmpty(); w = w->next) {
                    if (w == x || w == y) continue;
                    if (mode == 1) {
                        rest.prepareAdd(w->zone.matrix(), n);
                    } else {
                        rest.subtractZone(w->zone);
                    }
                }
                merged = rest.isEmpty();
            }
            if (!merged) {
                xl = &x->next;
                continue;
            }
            y->zone = hull;
            if (yl == &x->next) yl = xl;
            unlinkNode(xl);
            --rep->size;
            // The grown y may now hold or merge with members that were passed over before, so the
            // walk starts again. Each restart follows a removal, so this comes to an end.
            xl = &rep->first;
        }
        if (!removedY) yl = &y->next;
    }
}

// ---- zone operations that take a federation ---------------------------------------------

bool zone_t::overlapsFederation(const fed_t& f) const
{
    return !isEmpty() && f.overlapsZone(*this);
}

void zone_t::hullWithFederation(const fed_t& f)
{
    for (const zone_t& member : f) hullWith(member);
}

}  // namespace dbm
