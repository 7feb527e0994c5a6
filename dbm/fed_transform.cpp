// Transformations applied to every member of a federation, extrapolation,
// changes of the clock set and queries with concrete valuations.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "dbm/fed_impl.h"
#include "dbm/scratch.h"

namespace dbm {

using namespace fedimpl;

// Members are changed in place, so ensureUnshared has to come before rep_->first is read;
// otherwise the change could reach another holder of the same representation. The list itself is
// not altered, so op must not leave a member empty. Operations that can do so go through
// forEachMemberDropping.
template <typename Op>
void fed_t::forEachMember(Op op)
{
    ensureUnshared();
    for (fed_node_t* node = rep_->first; node != nullptr; node = node->next) op(node->zone);
}

// Applies op to every member and unlinks the members it empties; true when
// some member is left.
template <typename Op>
bool fed_t::forEachMemberDropping(Op op)
{
    ensureUnshared();
    // Holding the address of the link instead of the node lets the first member be unlinked like
    // one in the middle. After an unlink the link already leads to the next member, so it advances
    // only past a member that is kept.
    fed_node_t** link = &rep_->first;
    while (*link != nullptr) {
        if (op((*link)->zone)) {
            link = &(*link)->next;
        } else {
            unlinkNode(link);
            // The member count is kept here by hand, and the returned value depends on it.
            --rep_->size;
        }
    }
    return rep_->size != 0;
}

// ---- time and clock updates ------------------------------------------------------------

void fed_t::delay()
{
    forEachMember([](zone_t& z) { z.delay(); });
}

void fed_t::delayWithStopped(const clockBits* stopped)
{
    // Without a set of stopped clocks all clocks run, which is the plain delay.
    if (stopped == nullptr) {
        delay();
        return;
    }
    forEachMember([&](zone_t& z) { z.delayWithStopped(stopped); });
}

void fed_t::past()
{
    forEachMember([](zone_t& z) { z.past(); });
}

void fed_t::pastWithStopped(const clockBits* stopped)
{
    if (stopped == nullptr) {
        past();
        return;
    }
    forEachMember([&](zone_t& z) { z.pastWithStopped(stopped); });
}

void fed_t::unconstrainClock(uint32_t k)
{
    forEachMember([&](zone_t& z) { z.unconstrainClock(k); });
}

void fed_t::unboundAbove(uint32_t k)
{
    forEachMember([&](zone_t& z) { z.unboundAbove(k); });
}

void fed_t::unboundBelow(uint32_t k)
{
    forEachMember([&](zone_t& z) { z.unboundBelow(k); });
}

void fed_t::unboundAllAbove()
{
    forEachMember([](zone_t& z) { z.unboundAllAbove(); });
}

void fed_t::unboundAllBelow()
{
    forEachMember([](zone_t& z) { z.unboundAllBelow(); });
}

void fed_t::assignClock(uint32_t k, int32_t value)
{
    forEachMember([&](zone_t& z) { z.assignClock(k, value); });
}

void fed_t::copyClock(uint32_t i, uint32_t j)
{
    // Copying a clock onto itself changes nothing, and returning early avoids unsharing the
    // representation for it.
    if (i == j) return;
    forEachMember([&](zone_t& z) { z.copyClock(i, j); });
}

// A shift is an update of k from itself. A shift by zero returns early in updateClock.
void fed_t::shiftClock(uint32_t k, int32_t d) { updateClock(k, k, d); }

void fed_t::updateClock(uint32_t i, uint32_t j, int32_t d)
{
    if (i == j && d == 0) return;
    forEachMember([&](zone_t& z) { z.updateClock(i, j, d); });
}

void fed_t::exchangeClocks(uint32_t i, uint32_t j)
{
    forEachMember([&](zone_t& z) { z.exchangeClocks(i, j); });
}

void fed_t::relaxRow(uint32_t k)
{
    forEachMember([&](zone_t& z) { z.relaxRow(k); });
}

void fed_t::relaxColumn(uint32_t k)
{
    forEachMember([&](zone_t& z) { z.relaxColumn(k); });
}

void fed_t::relaxAll()
{
    forEachMember([](zone_t& z) { z.relaxAll(); });
}

// Raises each finite upper bound to the next integer and makes it strict, so both x <= 5 and x < 5
// become x < 6. Infinite bounds stay as they are, since adding to them would turn them into
// ordinary numbers.
void fed_t::widenUpperBounds()
{
    const uint32_t n = rep_->dim;
    forEachMember([&](zone_t& z) {
        entry_t* m = z.getMutableMatrix();
        for (uint32_t i = 1; i < n; ++i) {
            entry_t& e = m[i * n];
            if (isFinite(e)) e = boundLS(boundValue(e) + 1);
        }
        // The entries were changed one by one, so the matrix may no longer hold the tightest
        // bounds. Closing it again restores the form that the other operations compare against.
        dbm_shortestPaths(m, n);
    });
}

// Making bounds strict can empty a member, hence the dropping loop: a clock held at exactly 5 by x
// >= 5 and x <= 5 has no value left once the lower bound reads x > 5. The result tells whether a
// member survives.
bool fed_t::strictLowerBounds()
{
    return forEachMemberDropping([](zone_t& z) { return z.strictLowerBounds(); });
}

bool fed_t::strictUpperBounds()
{
    return forEachMemberDropping([](zone_t& z) { return z.strictUpperBounds(); });
}

bool fed_t::restrictClockValue(uint32_t k, int32_t value)
{
    return forEachMemberDropping([&](zone_t& z) { return z.restrictClockValue(k, value); });
}

bool fed_t::restrictEntry(uint32_t i, uint32_t j, entry_t bound)
{
    return forEachMemberDropping([&](zone_t& z) { return z.restrictEntry(i, j, bound); });
}

bool fed_t::restrictAll(const difference_t* constraints, uint32_t count)
{
    // A single constraint takes the direct path through restrictEntry. A count of zero does not,
    // so constraints is not dereferenced here in that case.
    if (count == 1) return restrictEntry(constraints->i, constraints->j, constraints->bound);
    return forEachMemberDropping([&](zone_t& z) { return z.restrictAll(constraints, count); });
}

bool fed_t::restrictAllMapped(const uint32_t* table, const difference_t* constraints, uint32_t count)
{
    return forEachMemberDropping(
        [&](zone_t& z) { return z.restrictAllMapped(table, constraints, count); });
}

bool fed_t::restrictAllMapped(const uint32_t* table, std::span<const difference_t> constraints)
{
    return restrictAllMapped(table, constraints.data(), uint32_t(constraints.size()));
}

// The pair is a half-open range, so its second pointer lies one past the last constraint and the
// difference is the count.
bool fed_t::restrictAllMapped(const uint32_t* table,
                              std::pair<const difference_t*, const difference_t*> constraints)
{
    return restrictAllMapped(table, constraints.first,
                             uint32_t(constraints.second - constraints.first));
}

// After the restriction, returns the largest upper bound of clock k among the members left.
// Starting from 0 means that an emptied federation also gives 0, so the result alone does not tell
// whether anything survived.
int32_t fed_t::restrictOthersToZero(uint32_t k)
{
    forEachMemberDropping([&](zone_t& z) { return z.restrictOthersToZero(k); });
    int32_t largest = 0;
    const uint32_t n = rep_->dim;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        // The shift drops the strictness bit and leaves the value: x < 5 is stored as 10 and x <=
        // 5 as 11, and both give 5.
        largest = std::max(largest, node->zone.matrix()[k * n] >> 1);
    }
    return largest;
}

// ---- extrapolation ------------------------------------------------------------------------

void fed_t::extrapolateMax(const int32_t* max)
{
    const uint32_t n = rep_->dim;
    forEachMember([&](zone_t& z) { dbm_extrapolateMax(z.getMutableMatrix(), n, max); });
}

void fed_t::extrapolateByMax(const int32_t* max)
{
    const uint32_t n = rep_->dim;
    forEachMember([&](zone_t& z) { dbm_extrapolateMaxDiagonal(z.getMutableMatrix(), n, max); });
}

void fed_t::extrapolateLowerUpper(const int32_t* lower, const int32_t* upper)
{
    const uint32_t n = rep_->dim;
    forEachMember([&](zone_t& z) { dbm_extrapolateLowerUpper(z.getMutableMatrix(), n, lower, upper); });
}

void fed_t::extrapolateByLowerUpper(const int32_t* lower, const int32_t* upper)
{
    const uint32_t n = rep_->dim;
    forEachMember([&](zone_t& z) { dbm_extrapolateLowerUpperDiagonal(z.getMutableMatrix(), n, lower, upper); });
}

// Tells on which side of c a member lies, as c itself or as its complement. With bounds stored as
// twice the value plus one when not strict, 1 - bound negates and flips strictness: x <= 5 is 11,
// and its complement 0 - x < -5 is -10. A member with 7 <= x <= 9 has entries 19 and -13; 11 >= 19
// and -10 < -13 both fail, so the complement is returned. A member lying across c gets c, so
// callers split such members first.
difference_t fed_t::sideOf(const zone_t& member, const difference_t& c)
{
    if (!member.isEmpty()) {
        const uint32_t n = member.dimension();
        const entry_t* m = member.matrix();
        if (c.bound >= m[c.i * n + c.j] || 1 - c.bound < m[c.j * n + c.i]) return c;
    }
    return difference_t{c.j, c.i, 1 - c.bound};
}

// The cut is skipped for an empty member, which an earlier cut may have produced.
void fed_t::applySide(zone_t& member, const difference_t& c)
{
    if (!member.isEmpty()) member.restrictEntry(c.i, c.j, c.bound);
}

// Extrapolates the members by max without letting them spill over the given constraints. Each
// member is split until no piece lies across a constraint, the side of each piece is recorded, the
// piece is extrapolated, and then it is cut back to its recorded sides. Constraints come as the
// half-open range from first to last, and members that end up empty are dropped.
void fed_t::extrapolateKeepingConstraints(const difference_t* first, const difference_t* last,
                                          const int32_t* max)
{
    ensureUnshared();
    const uint32_t n = rep_->dim;
    const uint32_t count = uint32_t(last - first);
    scratch_t<difference_t, 32> sides(count);
    // True when the zone has valuations on both sides of c. With 1 <= x <= 8 and x <= 5, the tests
    // are 11 < 17 and -10 < -1, so the zone is split.
    const auto across = [n](const zone_t& z, const difference_t& c) {
        const entry_t* m = z.matrix();
        return c.bound < m[c.i * n + c.j] && 1 - c.bound < m[c.j * n + c.i];
    };
    fed_node_t** link = &rep_->first;
    while (*link != nullptr) {
        fed_node_t* const member = *link;
        // Pieces are linked between member and end. Fixing end before the split confines both
        // loops below to this member's own pieces and keeps them off members not yet handled.
        fed_node_t* const end = member->next;
        if (!member->zone.isEmpty()) {
            // A member the extrapolation leaves as it is stays whole: each
            // piece it would be split into widens within it, and cut back
            // to its sides the pieces give the member again. Across one
            // constraint it is split in two at little cost; across more,
            // the pieces multiply with the constraints, and the member is
            // tried first.
            const auto lying = std::count_if(first, last,
                                             [&](const difference_t& c) { return across(member->zone, c); });
            if (lying > 1) {
                zone_t trial = member->zone;
                dbm_extrapolateMax(trial.getMutableMatrix(), n, max);
                if (trial == member->zone) {
                    link = &member->next;
                    continue;
                }
            }
            // Split the member wherever it lies on both sides of a
            // constraint, so that each piece can be cut back to its side
            // after the extrapolation.
            for (const difference_t* c = first; c != last; ++c) {
                // Each constraint starts again from the member, so pieces made for earlier
                // constraints are split too. Two constraints can thus give up to four pieces.
                fed_node_t* node = member;
                while (node != end) {
                    zone_t& z = node->zone;
                    if (!z.isEmpty()) {
                        if (across(z, *c)) {
                            // Linked whole before either side is cut (which
                            // copies the matrix): when memory runs out, the
                            // federation holds each node once and every
                            // valuation.
                            fed_node_t* piece = allocateNode(node->next);
                            piece->zone = z;
                            node->next = piece;
                            ++rep_->size;
                            // The new piece takes the side of c and the old node its complement,
                            // so they are disjoint and together equal the zone before the split.
                            // For 1 <= x <= 8 and x <= 5 they are 1 <= x <= 5 and 5 < x <= 8.
                            piece->zone.restrictEntry(c->i, c->j, c->bound);
                            z.restrictEntry(c->j, c->i, 1 - c->bound);
                            // Neither half lies across this constraint any more, so the new piece
                            // is skipped.
                            node = piece->next;
                            continue;
                        }
                    }
                    node = node->next;
                }
            }
        }
        while (*link != end) {
            zone_t& z = (*link)->zone;
            if (!z.isEmpty()) {
                // The sides must be taken before the extrapolation, because the widened zone may
                // lie across constraints that the piece did not.
                for (uint32_t k = 0; k < count; ++k) sides[k] = sideOf(z, first[k]);
                dbm_extrapolateMax(z.getMutableMatrix(), n, max);
                for (uint32_t k = count; k-- > 0;) applySide(z, sides[k]);
            }
            // Pieces found empty are removed here, and when the loop ends the link leads to end,
            // where the outer loop goes on.
            if (z.isEmpty()) {
                unlinkNode(link);
                --rep_->size;
            } else {
                link = &(*link)->next;
            }
        }
    }
    // Reduction waits until all members are final, since splitting may have lengthened the list.
    reduce(rep_, n, 0);
}

// ---- whole-federation operations -------------------------------------------------------------

zone_t fed_t::lowerBoundsZone(const int32_t* bounds) const
{
    const uint32_t n = rep_->dim;
    zone_t z(n);
    z.setStrictlyAbove(bounds);
    if (rep_->size == 0 || n < 2) return z;
    entry_t* m = z.getMutableMatrix();
    // Row 0 holds negated lower bounds, so the minimum picks the strongest one: x >= 3 is stored
    // as -5 and x >= 5 as -9, and -9 wins. The result joins, for each clock, the highest lower
    // bound among the members and the starting zone.
    for (uint32_t i = 1; i < n; ++i) {
        for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
            m[i] = std::min(m[i], node->zone.matrix()[i]);
        }
    }
    return z;
}

void fed_t::changeClocksByBits(const clockBits* oldBits, const clockBits* newBits, uint32_t words,
                               uint32_t* table)
{
    // With equal clock sets the function returns without writing table, so a caller must not count
    // on it being filled in that case.
    if (base::equalWords(oldBits, newBits, words)) return;
    if (rep_->size == 0) {
        // There is no matrix to convert, but table still has to be filled for the new clock set;
        // numberSetBits does that and also supplies the new dimension.
        reset(base::numberSetBits(newBits, words, table));
        return;
    }
    uint32_t m = 0;
    for (uint32_t w = 0; w < words; ++w) m += base::bitCount(newBits[w]);
    // With fewer than two clocks left there is nothing to map, and a federation that has members
    // becomes the single zone of dimension one.
    if (m < 2) {
        assignZone(zone_t::dimensionOne());
        table[0] = 0;
        return;
    }
    scratch_t<int32_t, 64> map(m);
    dbm_mapClocks(oldBits, newBits, words, table, map.get());
    forEachMember([&](zone_t& z) { z.changeClocks(map.get(), m); });
    // The dimension is written after forEachMember, which has unshared the representation by then.
    // Writing it earlier could change the dimension seen by another holder.
    rep_->dim = m;
}

void fed_t::changeClocks(uint32_t newDim, const int32_t* map)
{
    // An empty federation has to stay apart from the case below, which would give it a member.
    if (rep_->size == 0) {
        reset(newDim);
        return;
    }
    if (newDim < 2) {
        assignZone(zone_t::dimensionOne());
        return;
    }
    forEachMember([&](zone_t& z) { z.changeClocks(map, newDim); });
    rep_->dim = newDim;
}

// ---- point queries ----------------------------------------------------------------------------

bool fed_t::containsIntPoint(const int32_t* point, uint32_t dim) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (dbm_containsIntPoint(point, node->zone.matrix(), dim)) return true;
    }
    return false;
}

bool fed_t::containsRealPoint(const double* point, uint32_t dim) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (dbm_containsRealPoint(point, node->zone.matrix(), dim)) return true;
    }
    return false;
}

// True when some member has a valuation that satisfies the constraint. Either the member lies
// wholly within it, or its opposite entry reaches past the complement. For 3 <= x <= 9 and x <= 5
// the first test fails (11 >= 19) and the second holds (-10 < -5).
bool fed_t::meetsConstraint(uint32_t i, uint32_t j, entry_t bound) const
{
    const uint32_t n = rep_->dim;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.isEmpty()) continue;
        const entry_t* m = node->zone.matrix();
        if (bound >= m[i * n + j] || 1 - bound < m[j * n + i]) return true;
    }
    return false;
}

// Finds the smallest delay after which the point enters some member. The outputs bound and strict
// are written only when both pointers are given, and they come from the member that gave the
// smallest delay. An empty federation yields an infinite delay and false.
bool fed_t::delayBoundsFromPoint(const double* point, uint32_t n, double* delay, double* bound,
                                 bool* strict, const clockBits* stopped) const
{
    const bool outputs = bound != nullptr && strict != nullptr;
    if (n == 1 && rep_->size != 0) {
        *delay = 0.0;
        if (outputs) {
            *bound = 0.0;
            *strict = false;
        }
        return true;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    *delay = inf;
    if (outputs) {
        *bound = inf;
        *strict = true;
    }
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        double d = inf;
        double b = inf;
        bool s = true;
        node->zone.delayToEnter(point, n, &d, &b, &s, stopped);
        // The strict comparison keeps the earlier member on a tie, and a member that leaves d
        // infinite is passed over.
        if (d < *delay) {
            *delay = d;
            if (outputs) {
                *bound = b;
                *strict = s;
            }
        }
    }
    // Infinity is the one value set above that exceeds DBL_MAX, so this tells whether a member was
    // reachable.
    return *delay <= DBL_MAX;
}

// Computes the first unbroken stretch of delays during which the point stays in the federation.
// The start comes from delayBoundsFromPoint; the end is then pushed from member to member as long
// as one containing the current valuation lasts longer. From x = 0 with members 1 <= x <= 3 and 3
// <= x <= 7, lo is 1 and hi goes from 1 to 3 to 7. Were the second member 5 <= x <= 7, hi would
// stay at 3.
bool fed_t::delayInterval(const double* x, uint32_t n, double* lo, double* hi, double* bound,
                          bool* strict, double* outBound, bool* outStrict,
                          const clockBits* stopped) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const bool track = outBound != nullptr && outStrict != nullptr;
    if (!delayBoundsFromPoint(x, n, lo, bound, strict, stopped)) {
        *hi = 0.0;
        if (track) {
            *outBound = 0.0;
            *outStrict = false;
        }
        return false;
    }
    *hi = *lo;
    // Until a member extends the stretch, its end is its start. A strict entry bound is not itself
    // inside, so the end is placed just above it.
    if (track) {
        *outBound = *lo;
        *outStrict = false;
        if (bound != nullptr && strict != nullptr) {
            if (!*strict) {
                *outBound = *bound;
            } else {
                *outBound = base::nextAbove(*bound, 2e-6);
                *outStrict = true;
            }
        }
    }

    scratch_t<double, 32> y(n);
    double d = *lo;
    const fed_node_t* excluded = nullptr;
    for (;;) {
        y[0] = x[0];
        for (uint32_t i = 1; i < n; ++i) {
            // A stopped clock keeps its value while the others advance by d.
            const bool stop = stopped != nullptr && testBit(stopped, i);
            y[i] = stop ? x[i] : x[i] + d;
        }
        bool advanced = false;
        for (const fed_node_t* node = rep_->first; node != nullptr && !advanced; node = node->next) {
            if (node == excluded || !dbm_containsRealPoint(y.get(), node->zone.matrix(), n)) continue;
            // How long can the valuation stay inside this member?
            const entry_t* m = node->zone.matrix();
            double slack = inf;
            double slackBound = 0.0;
            bool slackStrict = false;
            for (uint32_t i = 1; i < n; ++i) {
                const entry_t e = m[i * n];
                if (isInfinite(e)) continue;
                const double u = double(boundValue(e));
                double s = u - (y[i] - y[0]);
                if (isStrict(e)) {
                    // A strict bound cannot be reached, so the slack is taken slightly below it.
                    // If that step overshoots below zero, the valuation is closer to the bound
                    // than the step, and smaller steps are tried a limited number of times.
                    double step = 2e-6;
                    double r = base::nextBelow(s, step);
                    for (int tries = 1; r < 0 && tries < 10; ++tries) {
                        step /= 10;
                        r = base::nextBelow(s, step);
                    }
                    s = r;
                }
                if (s < slack) {
                    slack = s;
                    // Measured from the original point x rather than from y, so the reported bound
                    // carries neither the accumulated d nor the small steps taken for strict
                    // bounds. For x = 0 and x < 3 it is exactly 3, while the slack ends just short
                    // of it.
                    slackBound = u - (x[i] - x[0]);
                    slackStrict = isStrict(e);
                }
            }
            // No clock has a finite upper bound in this member, so the delay can go on forever.
            if (slack > DBL_MAX) {
                *hi = inf;
                if (track) {
                    *outBound = inf;
                    *outStrict = true;
                }
                return true;
            }
            const double next = d + slack;
            // A member that does not push the end further is passed over. As each advance must
            // raise hi, the search cannot circle among overlapping members.
            if (next <= *hi) continue;
            *hi = next;
            if (track && slackBound >= *outBound) {
                *outBound = slackBound;
                *outStrict = slackStrict;
            }
            d = next;
            // The member just used has been followed to its limit, so the next round skips it and
            // looks for another one containing the new valuation.
            excluded = node;
            advanced = true;
        }
        if (!advanced) return true;
    }
}

// Takes the largest backward delay any member offers, passing limit on to each. The result is
// false when that delay is zero, as it is for an empty federation, and delay is written in either
// case.
bool fed_t::maxPastDelayFromPoint(const double* point, uint32_t n, double* delay, double limit) const
{
    double best = 0.0;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        double d = 0.0;
        node->zone.maxPastDelayFromPoint(point, n, &d, limit);
        if (d > best) best = d;
    }
    *delay = best;
    return best > 0.0;
}

double* fed_t::pickValuation(double* out, const bool* freeClocks) const
{
    // The first member is read below without a check, so the empty federation has to be refused
    // here. The valuation comes from that first member alone.
    if (rep_->size == 0) throw std::out_of_range("No clock valuation for empty federations");
    return rep_->first->zone.pickValuation(out, freeClocks);
}

}  // namespace dbm
