// Subtraction of zones from federations, exact inclusion, and the operations
// built on them (safe pasts, boundaries, re-representation).
#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "dbm/fed_impl.h"
#include "dbm/scratch.h"

namespace dbm {

using namespace fedimpl;

namespace {

// The constraints of a closed matrix that its minimal description needs,
// without the lower bounds x >= 0 that every zone has anyway.
class needed_constraints_t {
public:
    // Bit p of the array stands for the entry in row p / n and column p % n, which is how
    // subtractFromNode reads it back. A count of 0 means that the matrix rules nothing out; the
    // callers deal with that case before they split.
    needed_constraints_t(const entry_t* b, uint32_t n) : bits_(bitWords(n * n))
    {
        base::fillWords(bits_.get(), bitWords(n * n), 0);
        count_ = dbm_findReducedConstraints(b, n, bits_.get());
    }
    const uint32_t* bits() { return bits_.get(); }
    uint32_t count() const { return count_; }

private:
    scratch_t<uint32_t, 64> bits_;
    uint32_t count_;
};

// Would the bound b(i, j) follow through a third clock m from another cut?
bool impliedThroughThird(const entry_t* b, const entry_t* z, uint32_t n, uint32_t i, uint32_t j)
{
    // The `| 1` treats each bound as weak, so the test asks for a sum that is tighter by at least
    // one unit. Parts of 2 and 3 give 5 + 7 = 12, which a bound of 5 (11) fails and a bound of 6
    // (13) passes. Such a bound may follow by itself once another cut is made, so subtractFromNode
    // puts it off.
    const int64_t bij = b[i * n + j] | 1;
    for (uint32_t m = 0; m < n; ++m) {
        if (m == i || m == j) continue;
        const entry_t bmj = b[m * n + j];
        const entry_t zim = z[i * n + m];
        if (isFinite(bmj) && isFinite(zim) && bij >= int64_t(bmj | 1) + (zim | 1)) return true;
        const entry_t bim = b[i * n + m];
        const entry_t zmj = z[m * n + j];
        if (isFinite(bim) && isFinite(zmj) && bij >= int64_t(bim | 1) + (zmj | 1)) return true;
    }
    return false;
}

void pastMembers(fed_rep_t* rep)
{
    for (fed_node_t* node = rep->first; node != nullptr; node = node->next) node->zone.past();
}

}  // namespace

bool zone_t::includedInFederation(const fed_t& f) const
{
    if (isEmpty()) return true;
    if (f.isEmpty()) return false;
    // The cheap answers come first. One member that holds the zone settles it, and if f has a
    // single member, a failure is final as well. Otherwise the zone is covered just when
    // subtracting f leaves nothing.
    if (f.containsZone(*this)) return true;
    if (f.size() == 1) return false;
    fed_t rest(*this);
    rest.subtract(f);
    return rest.isEmpty();
}

// ---- splitting -----------------------------------------------------------------------

fed_nodes_t fed_t::subtractFromNode(fed_node_t* node, const entry_t* b, uint32_t n,
                                    const uint32_t* bits, uint32_t count)
{
    // When memory runs out for a piece or a copy of a matrix, the node and
    // the pieces cut so far go: the caller handed the node over.
    fed_node_t* pieces = nullptr;
    // Each round picks one constraint of B, cuts off the part of Z that breaks it as a new piece,
    // and goes on with the part that keeps it. The pieces are therefore disjoint and together make
    // up Z minus B; k counts them.
    uint32_t k = 0;
    try {
        scratch_t<uint32_t, 128> cand(count);
        uint32_t nc = 0;
        const entry_t* z = node->zone.matrix();
        uint32_t seen = 0;
        // The scan stops on count and not at the end of the array, so count has to be the number
        // of bits set.
        for (uint32_t w = 0; seen < count; ++w) {
            uint32_t word = bits[w];
            while (word != 0 && seen < count) {
                const uint32_t p = w * 32 + uint32_t(std::countr_zero(word));
                word &= word - 1;
                ++seen;
                // A constraint that is no tighter than Z's own entry cuts nothing off. A candidate
                // keeps its column in the upper 16 bits and its row in the lower 16, so n must not
                // exceed 65536.
                if (b[p] < z[p]) cand[nc++] = ((p % n) << 16) | (p / n);
            }
        }
        // Z already meets all the needed constraints, so it lies inside B and nothing is left of
        // it.
        if (nc == 0) {
            freeNode(node);
            return {0, nullptr};
        }

        for (;;) {
            // The matrix is fetched anew because the round before wrote through getMutableMatrix,
            // which may have given the node another array.
            z = node->zone.matrix();
            // The lowest score wins. An unbounded entry of Z gets the lowest one, and scoring
            // stops there. A bound that another cut may imply gets the highest, still below this
            // start value, so it is taken when nothing better is left. In between the widest cut
            // goes first: Z up to 10 (21) and B up to 6 (13) score -8.
            int64_t bestScore = 0x7fffffff;
            uint32_t best = 0;
            uint32_t idx = 0;
            while (idx < nc) {
                const uint32_t i = cand[idx] & 0xffff;
                const uint32_t j = cand[idx] >> 16;
                const entry_t bij = b[i * n + j];
                // 1 - bij is the opposite of the constraint. For x <= 6 (13) it is -12, meaning x
                // > 6; a Z with x >= 7 has -13 there, which is tighter still, so no point of Z
                // meets the constraint.
                if (z[j * n + i] <= 1 - bij) {
                    // What is left of Z lies outside this constraint, so outside B.
                    node->next = pieces;
                    return {k + 1, node};
                }
                if (bij < z[i * n + j]) {
                    if (bestScore > -0x7ffffffe) {
                        int64_t score;
                        if (isInfinite(z[i * n + j])) {
                            score = -0x7ffffffe;
                        } else if (impliedThroughThird(b, z, n, i, j)) {
                            score = 0x7ffffffe;
                        } else {
                            score = int64_t(bij | 1) - z[i * n + j];
                        }
                        if (score < bestScore) {
                            bestScore = score;
                            best = idx;
                        }
                    }
                    ++idx;
                } else {
                    // An earlier cut has already brought Z inside this constraint. The last
                    // candidate takes its slot, and idx stays so that this one is examined too.
                    cand[idx] = cand[--nc];
                    if (nc == 0) {
                        // Z now lies inside B.
                        freeNode(node);
                        return {k, pieces};
                    }
                }
            }
            // For Z with 0 <= x <= 10 and B with 3 <= x <= 6 the scores are -8 for the upper bound
            // and -6 for the lower. The first round cuts off 6 < x <= 10 and keeps 0 <= x <= 6;
            // the second has one candidate left and turns the node into 0 <= x < 3. That makes two
            // pieces.
            const uint32_t i = cand[best] & 0xffff;
            const uint32_t j = cand[best] >> 16;
            cand[best] = cand[--nc];
            const entry_t c = b[i * n + j];
            // What keeps the last constraint lies inside B and is not wanted, so the node itself
            // becomes the final piece and no copy is needed.
            if (nc == 0) {
                entry_t* zm = node->zone.getMutableMatrix();
                // 1 - c turns the bound round and swaps weak and strict: x <= 6 (13) becomes -12,
                // which is x > 6. Closing afterwards brings the other entries in line, which the
                // later comparisons of entries depend on.
                zm[j * n + i] = 1 - c;
                dbm_closeEntry(zm, n, j, i);
                node->next = pieces;
                return {k + 1, node};
            }
            // The matrix is copied before the node is allocated, and the node is linked into
            // pieces before it is written to. Wherever memory runs out, the catch block or a
            // destructor can reach what exists so far.
            zone_t cut(z, n);
            fed_node_t* piece = allocateNode(pieces);
            piece->zone = std::move(cut);
            pieces = piece;
            entry_t* pm = piece->zone.getMutableMatrix();
            pm[j * n + i] = 1 - c;
            dbm_closeEntry(pm, n, j, i);
            entry_t* zm = node->zone.getMutableMatrix();
            // From here on Z keeps to this constraint, so later pieces cannot overlap the one just
            // cut off.
            zm[i * n + j] = c;
            dbm_closeEntry(zm, n, i, j);
            ++k;
        }
    } catch (...) {
        freeNode(node);
        freeNodes(pieces);
        throw;
    }
}

void fed_t::subtractMatrixInPlace(fed_rep_t* rep, const entry_t* b, uint32_t n)
{
    if (n < 2) {
        freeNodes(rep->first);
        rep->first = nullptr;
        rep->size = 0;
        return;
    }
    // Handled members and pieces gather here. The header must be private: its own first pointer is
    // not kept up during the loop and may name a freed node, until the normal end or the catch
    // block sets it again.
    local_rep_t result(n);
    std::optional<needed_constraints_t> needed;
    // The members not handled yet, from the header's list.
    fed_node_t* rest = rep->first;
    try {
        while (rest != nullptr) {
            fed_node_t* node = rest;
            if (!dbm_overlaps(node->zone.matrix(), b, n)) {
                rest = node->next;
                node->next = result.first;
                result.first = node;
                ++result.size;
                continue;
            }
            // The needed constraints are worked out at the first member that overlaps B and serve
            // for the rest, so a federation that lies apart from B does not pay for them.
            if (!needed) {
                needed.emplace(b, n);
                if (needed->count() == 0) {
                    // B holds every valuation.
                    freeNodes(rest);
                    // The unhandled members were just freed, and those already moved to result go
                    // with its destructor; the header is left empty.
                    rep->first = nullptr;
                    rep->size = 0;
                    return;
                }
            }
            // rest moves on before the split, because subtractFromNode takes the node over even
            // when it throws. Otherwise the catch block would link a freed node back in.
            rest = node->next;
            const fed_nodes_t p = subtractFromNode(node, b, n, needed->bits(), needed->count());
            local_rep_t pieces(n, p.count, p.list);
            // Pieces of one node are disjoint, but members of a federation may overlap, so a piece
            // can lie inside a member handled earlier or hold one. Both lists may shrink, hence
            // the sizes below come from the headers and not from p.count.
            removeIncludedMembers(&result, &pieces);
            result.first = joinShorterFirst(result.first, result.size, pieces.first, pieces.size);
            result.size += pieces.size;
            pieces.first = nullptr;
        }
    } catch (...) {
        // Memory ran out: the header holds what was handled and what was
        // not, each node once.
        rep->first = concatenateNodes(result.first, rest);
        result.first = nullptr;
        rep->size = 0;
        // Nobody keeps track of how many nodes rest still has, so the size is counted afresh.
        for (const fed_node_t* node = rep->first; node != nullptr; node = node->next) ++rep->size;
        throw;
    }
    rep->first = result.first;
    rep->size = result.size;
    result.first = nullptr;
}

fed_t& fed_t::subtractMatrix(const entry_t* b)
{
    const zone_t hold = holdMatrix(rep_, b);
    if (rep_->size == 0) return *this;
    if (rep_->dim < 2) {
        clear();
        return *this;
    }
    ensureUnshared();
    subtractMatrixInPlace(rep_, b, rep_->dim);
    return *this;
}

fed_t& fed_t::subtractZone(const zone_t& z)
{
    if (rep_->size == 0 || z.isEmpty()) return *this;
    if (rep_->dim < 2) {
        clear();
        return *this;
    }
    const zone_t keep(z);  // z may be one of our own members
    ensureUnshared();
    subtractMatrixInPlace(rep_, keep.matrix(), rep_->dim);
    return *this;
}

fed_t& fed_t::subtract(const fed_t& other)
{
    if (rep_ == other.rep_) {
        clear();
        return *this;
    }
    if (other.rep_->size == 1) return subtractZone(other.front());
    if (other.rep_->size == 0 || rep_->size == 0) return *this;
    ensureUnshared();
    // F - (B1 ∪ B2) is (F - B1) - B2, so the other's members are taken off in turn until nothing
    // is left. Its own list is not touched by this, since the two headers were found to differ.
    for (const fed_node_t* b = other.rep_->first; b != nullptr && rep_->size != 0; b = b->next) {
        subtractMatrixInPlace(rep_, b->zone.matrix(), rep_->dim);
    }
    return *this;
}

namespace {

// z minus b, for a non-empty z that b overlaps, as a new federation; needed
// holds b's needed constraints (at least one).
fed_t splitZone(const zone_t& z, const entry_t* b, uint32_t n, needed_constraints_t& needed)
{
    // The header first: once the node is handed over to be split, nothing
    // that may run out of memory is left.
    fed_t result(n);
    fed_node_t* node = fed_t::allocateNode(nullptr);
    node->zone = z;
    const fed_nodes_t p = fed_t::subtractFromNode(node, b, n, needed.bits(), needed.count());
    result.header()->first = p.list;
    result.header()->size = p.count;
    return result;
}

}  // namespace

fed_t subtractMatrices(const entry_t* a, const entry_t* b, uint32_t n)
{
    if (n < 2) return fed_t(n);
    if (!dbm_overlaps(a, b, n)) return fed_t(zone_t(a, n));
    needed_constraints_t needed(b, n);
    if (needed.count() == 0) return fed_t(n);
    return splitZone(zone_t(a, n), b, n, needed);
}

namespace fedimpl {

fed_t subtractFromContaining(const zone_t& z, const entry_t* b)
{
    const uint32_t n = z.dimension();
    needed_constraints_t needed(b, n);
    if (needed.count() == 0) return fed_t(n);
    return splitZone(z, b, n, needed);
}

}  // namespace fedimpl

fed_t subtractMatrixFromZone(const zone_t& z, const entry_t* b)
{
    const uint32_t n = z.dimension();
    if (z.isEmpty() || n < 2) return fed_t(n);
    // This test provides the overlap that subtractFromContaining takes for granted; a zone apart
    // from b comes back whole.
    if (!dbm_overlaps(z.matrix(), b, n)) return fed_t(z);
    return subtractFromContaining(z, b);
}

fed_t subtractZones(const zone_t& a, const zone_t& b)
{
    if (b.isEmpty()) return fed_t(a);
    return subtractMatrixFromZone(a, b.matrix());
}

// ---- subtraction followed by time predecessors ------------------------------------------
//
// past(F - B) can differ from past(F) even when a member of F reaches above B
// in every clock (B may hold points that no delay leads from into F - B), so
// the subtraction is always made before the past is taken.

void fed_t::subtractMatrixThenPast(const entry_t* b)
{
    const zone_t hold = holdMatrix(rep_, b);
    if (rep_->size == 0) return;
    ensureUnshared();
    subtractMatrixInPlace(rep_, b, rep_->dim);
    pastMembers(rep_);
}

void fed_t::subtractZoneThenPast(const zone_t& z)
{
    if (rep_->size == 0) return;
    // There is nothing to take away, but the past is still due.
    if (z.isEmpty()) {
        past();
        return;
    }
    const zone_t keep(z);
    subtractMatrixThenPast(keep.matrix());
}

void fed_t::subtractThenPast(const fed_t& other)
{
    if (rep_->size == 0) return;
    // Holds the other's list while ours changes, even if the other is this very federation:
    // ensureUnshared then gives us nodes of our own, and the result is empty.
    const fed_t keep(other);
    ensureUnshared();
    for (const fed_node_t* b = keep.rep_->first; b != nullptr; b = b->next) {
        subtractMatrixInPlace(rep_, b->zone.matrix(), rep_->dim);
        if (rep_->size == 0) return;
    }
    // The past is taken once, after the last subtraction. A past between two of them would make
    // the second cut into the predecessors instead of into the federation itself.
    pastMembers(rep_);
}

// ---- safe pasts ------------------------------------------------------------------------

namespace {

// The past of ((pastB ∩ g) - b), within I: the predecessors that reach g
// through the part of B's past that lies in g, avoiding b itself.
fed_t pastThroughAvoiding(const zone_t& pastB, const zone_t& g, const zone_t& b, const entry_t* inv)
{
    fed_t q(pastB);
    if (q.isEmpty()) return q;
    q.intersectZoneReduced(g);
    q.subtractZone(b);
    if (!q.isEmpty()) {
        q.past();
        // Going back in time can fall below a lower bound of the invariant, so this cut has to
        // come after the past.
        if (inv != nullptr) q.intersectMatrixReduced(inv);
    }
    return q;
}

void appendReduced(fed_t& to, fed_t& from)
{
    // takeMembersBack puts the new members behind the old ones, so the old size is the position of
    // the first new one, and reduce does not retry pairs of old members. That supposes that `to`
    // was reduced before.
    const uint32_t start = to.size();
    to.takeMembersBack(from);
    fed_t::reduce(to.header(), to.dimension(), start);
}

}  // namespace

void fed_t::safePastAvoiding(const zone_t& b, const entry_t* inv)
{
    const uint32_t n = rep_->dim;
    if (b.isEmpty()) {
        past();
        if (inv != nullptr && rep_->size != 0) intersectMatrixReduced(inv);
        return;
    }
    if (rep_->size == 0) return;
    const zone_t keepB(b);
    // The answer is built apart and assigned at the end, so if memory runs out before that, the
    // federation is still as it was.
    fed_t result(n);
    zone_t pastB(n);
    bool havePastB = false;
    const fed_t self(*this);
    for (const fed_node_t* node = self.rep_->first; node != nullptr; node = node->next) {
        const zone_t& g = node->zone;
        zone_t p = g;
        p.past();
        if (inv != nullptr) p.intersectWithMatrix(inv);
        fed_t f(p);
        // If the past of g does not meet B, no delay that ends in g passes through B, and p is
        // kept whole.
        if (!p.isEmpty() && p.overlaps(keepB)) {
            // The past of B depends on b and the invariant alone, so it is made at the first need
            // and serves the remaining members.
            if (!havePastB) {
                pastB = keepB;
                pastB.past();
                if (inv != nullptr) pastB.intersectWithMatrix(inv);
                havePastB = true;
            }
            // Two kinds of predecessors remain: those with B no longer ahead, and those that reach
            // g before B. With g = 1..10 and B = 3..5, p is 0..10; taking off 0..5 leaves 5 < x <=
            // 10, and pastThroughAvoiding adds 0 <= x < 3. With g = 4..10 it adds nothing, because
            // B bars the way.
            f.subtractZone(pastB);
            fed_t q = pastThroughAvoiding(pastB, g, keepB, inv);
            appendReduced(f, q);
        }
        appendReduced(result, f);
    }
    *this = result;
}

void fed_t::safePastAvoidingMatrix(const entry_t* b, uint32_t dim, const entry_t* inv)
{
    safePastAvoiding(zone_t(b, dim), inv);
}

void fed_t::safePast(const fed_t& avoid, const entry_t* inv)
{
    if (rep_ == avoid.rep_) {
        clear();
        return;
    }
    if (avoid.rep_->size == 1) {
        safePastAvoiding(avoid.front(), inv);
        return;
    }
    if (avoid.rep_->size == 0) {
        past();
        if (inv != nullptr && rep_->size != 0) intersectMatrixReduced(inv);
        return;
    }
    if (rep_->size == 0) return;
    const uint32_t n = rep_->dim;
    const fed_t self(*this);
    const fed_t keep(avoid);
    fed_t result(n);
    // For one zone g, the predecessors that avoid the whole federation are the intersection of
    // those that avoid each of its members. s is the answer for a single member b, and f is the
    // intersection so far, starting from the full past p.
    for (const fed_node_t* node = self.rep_->first; node != nullptr; node = node->next) {
        const zone_t& g = node->zone;
        zone_t p = g;
        p.past();
        if (inv != nullptr) p.intersectWithMatrix(inv);
        fed_t f(p);
        bool first = true;
        for (const fed_node_t* bn = keep.rep_->first; bn != nullptr && !f.isEmpty(); bn = bn->next) {
            const zone_t& b = bn->zone;
            // A member that p does not meet sets no limit, so it is left out of the intersection.
            if (p.isEmpty() || !p.overlaps(b)) continue;
            zone_t pastB = b;
            pastB.past();
            fed_t s(p);
            s.subtractZone(pastB);
            fed_t q = pastThroughAvoiding(pastB, g, b, inv);
            appendReduced(s, q);
            // s lies inside p, so the first one can replace f outright. A later empty s clears f
            // instead of being intersected, since intersectWithUnchecked needs a member in its
            // argument; the loop then ends on the empty f.
            if (first) {
                f = s;
                first = false;
            } else if (s.isEmpty()) {
                f.clear();
            } else {
                f.intersectWithUnchecked(s);
            }
        }
        appendReduced(result, f);
    }
    *this = result;
}

bool fed_t::includedInSafePast(const fed_t& b, const fed_t& c) const
{
    if (rep_->size == 0) return true;
    // No delay leads into an empty b, and when b and c are the same, each target is also to be
    // avoided.
    if (b.rep_->size == 0 || b.rep_ == c.rep_) return false;
    fed_t p(b);
    p.past();
    if (c.rep_->size == 0) return includedIn(p);

    // The predecessors of B from which some delay avoids the member z of C.
    auto avoiding = [&](const zone_t& cz) {
        zone_t pastC = cz;
        pastC.past();
        fed_t r(p);
        r.subtractZone(pastC);
        if (!pastC.isEmpty()) {
            fed_t q(b);
            q.intersectZoneReduced(pastC);
            if (!q.isEmpty()) {
                q.subtractZone(cz);
                q.past();
                r.uniteAndTake(q);
            }
        }
        return r;
    };

    const fed_node_t* cn = c.rep_->first;
    fed_t r = avoiding(cn->zone);
    for (cn = cn->next; cn != nullptr; cn = cn->next) {
        // The two emptiness tests serve a double purpose: an empty set cannot hold this non-empty
        // federation, and intersectWithUnchecked must not be given an empty argument.
        if (r.isEmpty()) return false;
        fed_t t = avoiding(cn->zone);
        if (t.isEmpty()) return false;
        r.intersectWithUnchecked(t);
    }
    return includedIn(r);
}

// ---- exact relations ----------------------------------------------------------------------

bool fed_t::includedIn(const fed_t& other) const
{
    if (rep_->size == 0 || rep_ == other.rep_) return true;
    if (other.rep_->size == 0 || rep_->dim != other.rep_->dim) return false;
    if (rep_->size == 1) return rep_->first->zone.includedInFederation(other);
    const uint32_t n = rep_->dim;
    // The quick test tries just the first member of the other. A failure is final when that is its
    // sole member; otherwise the members are subtracted to see whether anything stays uncovered.
    const entry_t* b0 = other.front().matrix();
    bool quick = true;
    for (const fed_node_t* a = rep_->first; a != nullptr && quick; a = a->next) {
        quick = (dbm_compare(a->zone.matrix(), b0, n) & SUBSET) != 0;
    }
    if (quick) return true;
    if (other.rep_->size == 1) return false;
    fed_t rest(*this);
    // rest begins on this federation's header, and subtractMatrixInPlace edits nodes directly, so
    // it needs its own copy first.
    rest.ensureUnshared();
    for (const fed_node_t* b = other.rep_->first; b != nullptr && rest.rep_->size != 0; b = b->next) {
        subtractMatrixInPlace(rest.rep_, b->zone.matrix(), n);
    }
    return rest.rep_->size == 0;
}

relation_t fed_t::compareExact(const fed_t& other) const
{
    if (rep_ == other.rep_) return EQUAL;
    if (rep_->dim != other.rep_->dim) return DIFFERENT;
    // Unlike compareMembers, this counts cover by several members together: {0..5} against {0..3,
    // 3..5} gives 2 | 1 = EQUAL here, but SUPERSET there.
    return relation_t((includedIn(other) ? SUBSET : 0) | (other.includedIn(*this) ? SUPERSET : 0));
}

bool matrixIncludedInFederation(const entry_t* r, uint32_t n, const fed_t& f)
{
    if (f.isEmpty()) return false;
    if (n < 2) return true;
    if (f.containsMatrix(r, n)) return true;
    if (f.size() == 1) return false;
    fed_t rest(zone_t(r, n));
    rest.subtract(f);
    return rest.isEmpty();
}

relation_t fed_t::compareMatrixExact(const entry_t* r, uint32_t n) const
{
    if (n != rep_->dim) return DIFFERENT;
    return relation_t((includedInMatrix(r, n) ? SUBSET : 0) |
                      (matrixIncludedInFederation(r, n, *this) ? SUPERSET : 0));
}

relation_t fed_t::compareZoneExact(const zone_t& z) const
{
    if (z.dimension() != rep_->dim) return DIFFERENT;
    // An empty federation is inside any z, and an empty z is inside any federation, so two empty
    // sides get both bits and compare EQUAL.
    const bool sub = rep_->size == 0 || (!z.isEmpty() && includedInMatrix(z.matrix(), rep_->dim));
    return relation_t((sub ? SUBSET : 0) | (z.includedInFederation(*this) ? SUPERSET : 0));
}

void fed_t::removeRedundantMembers(fed_t& f)
{
    fed_rep_t* rep = f.rep_;
    if (rep->size < 2) return;
    const uint32_t n = rep->dim;
    // A second handle on the same header: the test reads the other members
    // through it while the member under test is unlinked.
    ++rep->shareCount;
    // The share is counted by hand because the destructor of this handle gives one back. While it
    // lives the header counts as shared, so calling ensureUnshared on f in this loop would part
    // the two lists.
    const fed_t others(rep);
    fed_node_t** link = &rep->first;
    while (*link != nullptr) {
        fed_node_t* y = *link;
        *link = y->next;
        --rep->size;
        if (rep->size == 0) {
            y->next = *link;
            *link = y;
            ++rep->size;
            return;
        }
        bool coversAll = true;
        // If y holds all the others, it alone is the whole federation, which is found here without
        // any subtraction.
        for (const fed_node_t* o = rep->first; o != nullptr && coversAll; o = o->next) {
            coversAll = dbm_includedIn(o->zone.matrix(), y->zone.matrix(), n);
        }
        if (coversAll) {
            freeNodes(rep->first);
            y->next = nullptr;
            rep->first = y;
            rep->size = 1;
            return;
        }
        bool covered;
        try {
            // This is the exact test: with 0..3, 2..5 and 1..4, the last lies in neither of the
            // others but in their union, so it goes. Since y is tested against those still on the
            // list, one of two equal members stays.
            covered = y->zone.includedInFederation(others);
        } catch (...) {
            // Memory ran out for the test: the member goes back in its place.
            y->next = *link;
            *link = y;
            ++rep->size;
            throw;
        }
        if (covered) {
            freeNode(y);
            if (rep->size < 2) return;
            continue;
        }
        // A member that is needed returns to its old place, so the order is kept and later tests
        // can count on it.
        y->next = *link;
        *link = y;
        ++rep->size;
        link = &y->next;
    }
}

// ---- boundaries -----------------------------------------------------------------------------

namespace {

fed_t boundary(const fed_t& f, bool upper)
{
    if (f.isEmpty()) return f;
    const uint32_t n = f.dimension();
    fed_t result(n);
    if (n < 2) return result;
    for (const zone_t& z : f) {
        const entry_t* m = z.matrix();
        fed_t faces(n);
        for (uint32_t i = 1; i < n; ++i) {
            const entry_t e = upper ? m[i * n] : m[i];
            // A zone never reaches an infinite or strict bound, so there is no face for it.
            if (isInfinite(e) || isStrict(e)) continue;
            zone_t face = z;
            // 2 - e is the opposite weak bound with the same value: for x <= 5 (11) it is -9,
            // meaning x >= 5, so together they leave the face x = 5.
            const bool nonEmpty = upper ? face.restrictEntry(0, i, 2 - e) : face.restrictEntry(i, 0, 2 - e);
            if (!nonEmpty) continue;
            fed_t one(face);
            faces.takeMembersBack(one);
        }
        appendReduced(result, faces);
    }
    // A face of one member can lie within another and is then no boundary of the union. For 0..3
    // and 2..5 the upper faces are 3 and 5, and 2 <= x < 5 takes away the 3. A single member
    // cannot cover its own faces this way, so the step is skipped.
    if (f.size() >= 2) {
        for (const zone_t& z : f) {
            if (result.isEmpty()) break;
            zone_t strict = z;
            const bool nonEmpty = upper ? strict.strictUpperBounds() : strict.strictLowerBounds();
            if (nonEmpty) result.subtractZone(strict);
        }
    }
    return result;
}

}  // namespace

fed_t fed_t::upperBoundary() const { return boundary(*this, true); }

fed_t fed_t::lowerBoundary() const { return boundary(*this, false); }

// ---- re-representation ------------------------------------------------------------------------

void fed_t::rebuildFromHull(fed_t& f)
{
    if (f.rep_->size < 2) return;
    const uint32_t n = f.rep_->dim;
    zone_t hull(n);
    hull.hullWithFederation(f);
    const fed_t whole(hull);
    fed_t holes(hull);
    holes.subtract(f);
    // f is its hull minus the holes, so taking the holes off the hull gives the same valuations,
    // perhaps in fewer zones. The limits give up early: with 4 members that is at more than 20
    // holes, at more than 4 once reduced, or, with 4 holes, at 24 or more resulting zones.
    if (holes.rep_->size > 5 * f.rep_->size) return;
    reduce(holes.rep_, n, 0);
    if (holes.rep_->size > f.rep_->size) return;
    fed_t c(whole);
    c.subtract(holes);
    if (c.rep_->size >= 3 * (holes.rep_->size + f.rep_->size)) return;
    // c begins on the header of whole and still shares it when there are no holes, so it has to be
    // unshared before its list is edited.
    c.ensureUnshared();
    reduce(c.rep_, n, 0);
    if (c.rep_->size < f.rep_->size) {
        // The lists change places and not the headers, so f keeps its own header, and the old
        // members are freed along with c.
        std::swap(c.rep_->first, f.rep_->first);
        std::swap(c.rep_->size, f.rep_->size);
    }
}

namespace {

// Keeps the set of valuations: merges members whose hull the others prove
// exact, then drops members the others cover.
void groupReduce(fed_t& g)
{
    fed_t::reduceByHull(g.header(), g.dimension(), 0, 2);
    fed_t::removeRedundantMembers(g);
}

}  // namespace

void fed_t::reduceByGroups(fed_t& f)
{
    fed_rep_t* rep = f.rep_;
    if (rep->size < 2) return;
    if (rep->size == 2) {
        groupReduce(f);
        return;
    }
    const uint32_t n = rep->dim;
    scratch_t<entry_t, 256> scratch(size_t(n) * n);
    fed_t result(n);
    // One header holds each group in turn, had before any member leaves f.
    fed_t group(n);
    try {
        while (rep->first != nullptr) {
            // Grow a group of members that overlap or touch, starting from
            // the first remaining member.
            fed_node_t* head = rep->first;
            rep->first = head->next;
            --rep->size;
            head->next = nullptr;
            group.rep_->first = head;
            group.rep_->size = 1;
            fed_node_t* tail = head;
            // Members taken in are appended at the tail and visited later by this same loop, so
            // they draw in their own neighbours. If A touches B and B touches C, all three form
            // one group even when A and C lie apart.
            for (fed_node_t* g = head; g != nullptr; g = g->next) {
                fed_node_t** link = &rep->first;
                while (*link != nullptr) {
                    fed_node_t* cand = *link;
                    if (dbm_intersectRelaxed(scratch.get(), g->zone.matrix(), cand->zone.matrix(), n)) {
                        *link = cand->next;
                        --rep->size;
                        cand->next = nullptr;
                        tail->next = cand;
                        tail = cand;
                        ++group.rep_->size;
                    } else {
                        link = &cand->next;
                    }
                }
            }
            groupReduce(group);
            rebuildFromHull(group);
            // This has to leave the group empty, because the next round writes its first pointer
            // directly.
            result.takeMembers(group);
        }
    } catch (...) {
        // Memory ran out: the groups made so far come back, with the same
        // valuations.
        f.takeMembers(result);
        // Members not grouped yet are still on f's own list, so together with the finished groups
        // and the current one nothing is missing.
        f.takeMembers(group);
        throw;
    }
    // f's list is empty by now, so nothing is overwritten. Clearing result afterwards keeps its
    // destructor from freeing the nodes that f has taken.
    rep->first = result.rep_->first;
    rep->size = result.rep_->size;
    result.rep_->first = nullptr;
    result.rep_->size = 0;
}

}  // namespace dbm
