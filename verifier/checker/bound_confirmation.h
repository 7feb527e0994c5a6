// The check that turns the bounds a sup or inf search found into definite
// answers: each is tried with the engine's own reachability queries.
#ifndef KORVEN_VERIFIER_CHECKER_BOUND_CONFIRMATION_H
#define KORVEN_VERIFIER_CHECKER_BOUND_CONFIRMATION_H

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/core/expression.h"
#include "model/core/system.h"
#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/result_text.h"

namespace base {
class PageBlockStore;
}
class StopToken;

// What a bound query may spend on one bound, in work (searchWork: states
// explored, and the zones compared on the way), all in one unit: the work
// of its first search, about that of A[] true on the same model, and never
// less than 2048: on a small model the constants of the queries rather
// than the model make the cost. Work rather than states, because the
// queries of a clock that grows by rounds pile their zones up in a few
// discrete states, where each new zone is compared with every one before
// it: counted in states, their budget bought many times the time it bought
// elsewhere. Each step
// is held to its share and ends unfinished past it, so that a bound the
// budget cannot settle stays M at once rather than after every step has
// run to the end of its share:
// - the searches after the first one (the search for a growth by rounds,
//   the search that keeps the clock exact, the searches up to a level and
//   the glances before them): two units together, each search at most
//   what is left less a reserve of a quarter unit for the steps after it;
//   a search for a growth by rounds cut short is made again with one unit
//   of its own;
// - each reachability query: eight units, so that the doubling of a bound
//   whose queries cost more with each constant ends at the first it cannot
//   afford, while the query that first finds nothing beyond a bound, which
//   explores every state short of it, can often be afforded; the queries
//   of one bound together: 64 units, and at most 64 queries; a query of
//   the doubling past four times the value past every constant: one unit;
//   the halving that follows the doubling gives up at once where what is
//   left cannot pay for its queries, and a sup's doubling where it cannot
//   pay for its next query and the halving after it. A search that kept
//   the clock exact needs no query.
// The looks made before the first search (the glance past the constant,
// the search of the processes that bear on the bound) have fixed budgets
// of their own, small beside any model whose bound they spare a search.
class BoundBudget
{
public:
    explicit BoundBudget(int64_t cost) : unit_(std::max<int64_t>(cost, 2048)) {}
    int64_t unit() const { return unit_; }
    int64_t searches() const { return 2 * unit_; }
    int64_t reserve() const { return unit_ / 4; }
    int64_t query() const { return 8 * unit_; }
    int64_t queries() const { return 64 * unit_; }

private:
    int64_t unit_;
};

// The model checkers a bound query's reachability queries run on, one per
// search order, each made at the first query in its order and kept for the
// bound query's others: a checker compiles the model when it is made,
// which on a small model costs more than a query's search. The queries
// are decided exactly whatever the bound query was asked to do: full
// zones, the abstraction reachability chooses, no trace, no reuse, and
// counted, so that a bound that grows by rounds ends their searches.
class BoundQueries
{
public:
    // asked: the options the bound query was asked under; the checkers'
    // lists take their page blocks from the store.
    BoundQueries(ZEPH::TimedAutomataSystem* model, const Options& asked, base::PageBlockStore& pageBlocks);
    ZEPH::TimedAutomataSystem* model() const { return model_; }
    // Whether the asking check shows progress: the queries' states are its
    // job's then.
    bool progress() const { return progress_; }
    // The checker of the queries in the order; null where the model cannot
    // be compiled for them.
    ModelChecker* checker(SearchOrder order);

private:
    ZEPH::TimedAutomataSystem* model_;
    Options options_;
    base::PageBlockStore& pageBlocks_;
    bool progress_;
    std::array<ModelCheckerRef, 3> checkers_;
    std::array<bool, 3> made_{};
};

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

    // ranges: per record, the expression's range as its record started
    // (ignored for clocks). grown: per record, a clock proven to grow for
    // ever. constant: the largest constant the model or the condition
    // compares a clock with. decidedUpTo: per record, the value up to which
    // the bound search decided every constraint on the clock exactly, -1
    // for none. cost: the work of the bound search. The queries'
    // lists take their page blocks from the store.
    // A record whose decidedUpTo is keptExact was found by a search that
    // kept its clock exact.
    BoundConfirmation(BoundQueries& queries, const StopToken& stop, AbstractJob& job,
                      BoundRecord* records, const std::vector<BoundRecord>& ranges,
                      const std::vector<uint8_t>& grown, int32_t constant,
                      const std::vector<int32_t>& decidedUpTo, int64_t cost);
    static constexpr int32_t keptExact = INT32_MAX;

    enum class Reach { yes, no, unknown };
    // Whether E<> (the job's condition && expression `expression` relation
    // value) holds, asked as the confirmation asks; unknown past cap work
    // (searchWork) or once stop is requested; its states are the job's
    // progress where the options show progress. explored: the work the
    // query took.
    static Reach ask(BoundQueries& queries, const StopToken& stop, AbstractJob& job, ZEPH::node_kind_t relation,
                     int32_t expression,
                     int64_t value, int64_t cap, int64_t& explored,
                     SearchOrder order = SearchOrder::breadthFirst);
    // A query where a witness is expected, query(order, cap, explored)
    // asking it in an order within cap work: a glance depth first, then
    // breadth first with what is left. The witness of a bound often lies
    // many rounds deep, on the runs a depth-first search follows at once,
    // where breadth first reaches it only after every state short of it;
    // where it lies beside many others of the same depth, depth first may
    // wander far from it. Where less than two glances' work is left, the
    // glance takes it all: breadth first, what would be left reaches only
    // the first few rounds, which depth first has passed through on its
    // way, while the witness of a bound by counted rounds lies just past
    // the glance (a counter's 500 rounds beside two processes of rounds of
    // their own: 2,662 states). left: the work the queries may take, less
    // those they took.
    template <typename Query>
    static Reach lookForWitness(Query query, int64_t& left)
    {
        constexpr int64_t glance = 2048;
        int64_t took = 0;
        const int64_t look = left < 2 * glance ? left : glance;
        Reach answer = query(SearchOrder::depthFirst, look, took);
        left -= took;
        if (answer == Reach::unknown && took >= look && left > 0) {
            took = 0;
            answer = query(SearchOrder::breadthFirst, left, took);
            left -= took;
        }
        return answer;
    }
    // The query that shows a bound reached: E<> (the job's condition && the
    // expression relation value) holds exactly where the record's value is
    // one some state meets, given that none lies beyond it. Nothing for a
    // clock's sup at infinity or an inf below 0.
    struct Witness
    {
        ZEPH::node_kind_t relation;
        int64_t value;
    };
    static std::optional<Witness> witnessOf(bool sup, bool clock, const BoundRecord& record);
    // A value past every constant the model, its integers or the job's
    // condition write down, given the largest constant of a clock: a clock
    // proven to grow must pass it, and most bounds by rounds lie below it.
    static int64_t pastEveryConstant(ZEPH::TimedAutomataSystem* model, AbstractJob& job, int32_t constant);

    // Confirms or corrects every record; true when each now holds an exact
    // bound, false when some holds only a sound one.
    bool run();
    // The same for the records given.
    bool run(const std::vector<std::size_t>& which);

private:
    // Whether E<> goal holds, searched in the order, each of its states a
    // tick of the progress job (null: none); unknown at cap work or once
    // stop is requested.
    static Reach probe(BoundQueries& queries, SearchOrder order, const StopToken& stop, AbstractJob* progress,
                       const ZEPH::expr_t& goal, int64_t cap, int64_t& explored);

    // Whether E<> (condition && e relation value) holds; unknown when the
    // query would take more than what is left of the bound's budget, than
    // a query's share of it, or than cap work.
    Reach reaches(ZEPH::node_kind_t relation, const ZEPH::expr_t& e, int64_t value, int64_t cap = INT64_MAX);
    // The same where a witness is expected: a glance depth first, then
    // breadth first.
    Reach witnessed(ZEPH::node_kind_t relation, const ZEPH::expr_t& e, int64_t value);
    // Whether E<> goal holds within cap work; explored: the work the query
    // took.
    Reach reachesGoal(const ZEPH::expr_t& goal, int64_t cap, int64_t& explored);
    Reach reachesGoal(const ZEPH::expr_t& goal, int64_t cap = INT64_MAX);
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
    // The least value at which `reaches(relation, e, value)` answers
    // `crossed`, by doubling from the constant for a clock, then halving;
    // nothing when a query could not decide (given up).
    std::optional<int64_t> leastCrossing(std::size_t i, bool clock, ZEPH::node_kind_t relation,
                                         Reach crossed);
    void giveUp(std::size_t i, bool clock);
    int64_t decidedUpTo(std::size_t i) const { return i < decidedUpTo_.size() ? decidedUpTo_[i] : -1; }

    BoundQueries& queries_;
    // The order the next query searches in: breadth first but for the
    // glances, so that the same queries explore the same states, and
    // answer alike, in every order the bound query was asked in.
    SearchOrder order_ = SearchOrder::breadthFirst;
    const StopToken& stop_;
    AbstractJob& job_;
    BoundRecord* records_;
    const std::vector<BoundRecord>& ranges_;
    const std::vector<uint8_t>& grown_;
    int32_t constant_;
    // Four times past every constant, of a clock or an integer: a clock
    // proven to grow must pass it.
    int64_t past_;
    // The largest value a clock's bound is searched for: 65536. Queries
    // with larger constants split the zones of a clock that grows by
    // rounds ever finer.
    int64_t limit_;
    std::vector<int32_t> decidedUpTo_;
    BoundBudget budget_;
    bool sup_;
    int32_t asked_ = 0;     // by the bound confirmed now
    int64_t left_ = 0;      // of the budget of the bound confirmed now
    int64_t lastWork_ = 0;  // of the last query
    int32_t condition_ = -1; // E<> condition: -1 not asked, else a Reach
    int64_t conditionCost_ = 0;
};

#endif
