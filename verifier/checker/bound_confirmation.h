// The check that turns the bounds a sup or inf search found into definite
// answers: each is tried with the engine's own reachability queries.
#ifndef KORVEN_VERIFIER_CHECKER_BOUND_CONFIRMATION_H
#define KORVEN_VERIFIER_CHECKER_BOUND_CONFIRMATION_H

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/core/expression.h"
#include "model/core/system.h"
#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/checker/result_text.h"

namespace base {
class PageBlockStore;
}

// A bound search abstracts, may miss states (bit-state hashing) or add
// some (the convex hull, forced lower/upper bounds), and guesses where a
// clock seems to grow for ever. What it finds is only a candidate. A
// finite bound b of a sup stands once E<> (p && e >= b) holds and
// E<> (p && e > b) does not (for a strict bound, e > b - 1 and e >= b);
// an inf likewise from below, and "never met" once E<> p fails. Those
// queries run on a model checker of their own over the same model, with
// full zones and the ordinary abstraction, which decides them exactly with
// their constants among its bounds. A candidate they refute is replaced by
// the value found by more such queries: doubling to a limit, then halving
// the interval. A clock's sup at infinity stands only on a proof of
// growth, which a query past every constant of the model may still refute.
// Where the bound search itself ran as such a query would (the same
// abstraction and list, the clock's constant at or past the bound, or the
// clock kept exact by a search of its own), its finding nothing beyond the
// bound stands for the query that fails, so the common case costs one
// search and one query that stops at its witness.
// What no query settles keeps a value that holds whatever the search
// missed: a sup at infinity, an inf at 0, an integer at the end of its
// range.
class BoundConfirmation
{
public:
    // The reachability queries one bound may ask.
    static constexpr int32_t budget = 64;
    // The caps are cost guards, in multiples of what the bound search
    // explored (cost), which is about what the model's own A[] true
    // explores: a query that ends within a few such searches is asked
    // whatever the model's size. Only a small model, where the constants
    // of the queries rather than the model make the cost, is allowed a
    // few thousand states.
    // The states one query that searches a refuted or unproven bound may
    // explore: the zones of a clock that grows by rounds meet in one
    // discrete state, where each new zone is compared with all before it.
    static int64_t queryCap(int64_t cost);
    // The states a search that keeps an asked clock exact may keep: twice
    // the bound search's, which kept it only up to its constant. On a small
    // model the queries settle what such a search would, and cost less than
    // a search that does not end.
    static int64_t exactSearchCap(int64_t cost);
    // The states the queries that search one bound may explore together.
    // Bounds that grow by rounds make every query cost more than the last;
    // past this the bound is left open.
    static int64_t boundCap(int64_t cost);

    // ranges: per record, the expression's range as its record started
    // (ignored for clocks). grown: per record, a clock proven to grow for
    // ever. constant: the largest constant the model or the condition
    // compares a clock with. decidedUpTo: per record, the value up to which
    // the bound search decided every constraint on the clock exactly, -1
    // for none. cost: the states the bound search explored. The queries'
    // lists take their page blocks from the store.
    BoundConfirmation(ZEPH::TimedAutomataSystem* model, const Options& options,
                      base::PageBlockStore& pageBlocks, AbstractJob& job,
                      BoundRecord* records, const std::vector<BoundRecord>& ranges,
                      const std::vector<uint8_t>& grown, int32_t constant,
                      const std::vector<int32_t>& decidedUpTo, int64_t cost);

    // Confirms or corrects every record; true when each now holds an exact
    // bound, false when some holds only a sound one.
    bool run();

private:
    enum class Reach { yes, no, unknown };

    // Whether E<> (condition && e relation value) holds; unknown when the
    // query would explore more than cap states.
    Reach reaches(ZEPH::node_kind_t relation, const ZEPH::expr_t& e, int64_t value,
                  int64_t cap = INT64_MAX);
    // Whether E<> goal holds.
    Reach reachesGoal(const ZEPH::expr_t& goal, int64_t cap = INT64_MAX);
    // The same while searching a bound: unknown once the queries have
    // explored boundCap states together.
    Reach within(ZEPH::node_kind_t relation, const ZEPH::expr_t& e, int64_t value);
    Reach reachesCondition();
    // Whether E<> (condition && e > a value past every constant) holds: of
    // a clock proven to grow for ever.
    Reach passes(const ZEPH::expr_t& e);
    bool confirmUnseen(std::size_t i, bool clock);
    bool confirmSup(std::size_t i, bool clock);
    bool confirmInf(std::size_t i, bool clock);
    // The exact bound by queries alone; false when they do not settle it,
    // the record then holding a sound value.
    bool searchSup(std::size_t i, bool clock);
    bool searchInf(std::size_t i, bool clock);
    // Settles a search whose condition is never met (true) or cannot be
    // decided (false, given up); nothing when the condition is met.
    std::optional<bool> settleUnmet(std::size_t i, bool clock);
    // The least value at which `within(relation, e, value)` answers
    // `crossed`, by doubling from the constant for a clock, then halving;
    // nothing when a query could not decide (given up).
    std::optional<int64_t> leastCrossing(std::size_t i, bool clock, ZEPH::node_kind_t relation,
                                         Reach crossed);
    void giveUp(std::size_t i, bool clock);
    int64_t decidedUpTo(std::size_t i) const { return i < decidedUpTo_.size() ? decidedUpTo_[i] : -1; }

    ZEPH::TimedAutomataSystem* model_;
    Options options_;
    base::PageBlockStore& pageBlocks_;
    AbstractJob& job_;
    BoundRecord* records_;
    const std::vector<BoundRecord>& ranges_;
    const std::vector<uint8_t>& grown_;
    int32_t constant_;
    // Four times past every constant, of a clock or an integer: a clock
    // proven to grow must pass it.
    int64_t past_;
    // The largest value a clock's bound is searched for: sixteen times
    // past every constant, and at least 64. Queries with larger constants
    // split the zones of a clock that grows by rounds ever finer.
    int64_t limit_;
    std::vector<int32_t> decidedUpTo_;
    int64_t queryCap_;
    int64_t boundCap_;
    bool sup_;
    int32_t asked_ = 0;      // for the bound confirmed now
    int64_t explored_ = 0; // by the queries of the bound searched now
    int32_t condition_ = -1; // E<> condition: -1 not asked, else a Reach
};

#endif
