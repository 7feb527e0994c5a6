#include "verifier/checker/bound_confirmation.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "dbm/constraints.h"
#include "model/core/node_kind.h"
#include "model/core/statement.h"
#include "model/core/system_visitor.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/checker/reachability_filter.h"
#include "verifier/checker/search_work.h"
#include "verifier/system/stop_token.h"

namespace {

// A query asked on the way: nothing to report; its states are the asking
// job's progress where that job shows any, and the asking check's stop ends
// it as it ends that check. It has a stop of its own, which ends it past
// its cap without ending the check that asked.
class ProbeJob : public AbstractJob
{
public:
    ProbeJob(const PropertyRecord& property, ModelChecker& checker, int64_t cap, const StopToken& stop,
             AbstractJob* progress)
        : AbstractJob(property), checker_(checker), cap_(cap), stop_(stop), progress_(progress)
    {
    }
    void tick() override
    {
        if (progress_)
            progress_->tick();
        ++states_;
        // A search may start on a list made or cleared for it, whose count
        // starts again: only what the count rose by since the last state
        // is this query's.
        const uint64_t now = listComparisons();
        if (now >= seen_)
            compared_ += now - seen_;
        seen_ = now;
        // At its cap it ends unanswered: its work stays within what it was
        // given.
        if ((work() >= cap_ || stop_.requested()) && !stopped) {
            stopped = true;
            checker_.stop();
        }
    }
    void reportError(const std::string&) override { failed = true; }
    // What the query's search did (searchWork).
    int64_t work() const { return searchWork(states_, compared_); }
    bool failed = false;
    // Stopped at its cap: its letter means nothing.
    bool stopped = false;

private:
    uint64_t listComparisons() const
    {
        const ReachabilityFilter* search = checker_.getReachabilitySearch();
        return search ? search->listComparisons() : 0;
    }

    int64_t states_ = 0;
    // By the search's list: since its first state, and the count when last
    // read.
    uint64_t compared_ = 0;
    uint64_t seen_ = UINT64_MAX;
    ModelChecker& checker_;
    int64_t cap_;
    const StopToken& stop_;
    AbstractJob* progress_; // not owned
};

constexpr int32_t atInfinity = 2147483646; // a strict bound at infinity, encoded

// The largest integer the model or the query writes down, in a guard, an
// invariant, an update, a function, an initialiser (a constant's value
// among them) or a process's arguments. A clock bounded through a count of
// rounds stops near such a number of rounds, not near a clock's constant.
class WrittenIntegers : public ZEPH::SystemVisitor, private ZEPH::ExpressionVisitor
{
public:
    int64_t largest = 0;

    void visitVariable(ZEPH::varrec_t& variable) override { add(variable.expr); }
    void visitLocation(ZEPH::locrec_t& location) override { add(location.invariant); }
    void visitEdge(ZEPH::edgerec_t& edge) override
    {
        add(edge.guard);
        add(edge.assign);
    }
    void visitFunction(ZEPH::funrec_t& function) override
    {
        for (ZEPH::varrec_t& local : function.variables)
            add(local.expr);
        if (function.body)
            function.body->accept(*this);
    }
    void visitInstance(ZEPH::instantiation_t& instance) override { addArguments(instance); }
    void visitProcess(ZEPH::instantiation_t& process) override { addArguments(process); }
    void visitExpression(ZEPH::expr_t e) override { add(e); }

    void add(const ZEPH::expr_t& e)
    {
        if (e.empty())
            return;
        if (e.getKind() == ZEPH::CONSTANT)
            largest = std::max(largest, std::abs(int64_t(e.getValue())));
        for (uint32_t i = 0; i < e.getSize(); ++i)
            add(e.getChild(i));
    }

private:
    void addArguments(ZEPH::instantiation_t& instance)
    {
        for (auto& [parameter, argument] : instance.mapping)
            add(argument);
    }
};

} // namespace

BoundQueries::BoundQueries(ZEPH::TimedAutomataSystem* model, const Options& asked,
                           base::PageBlockStore& pageBlocks)
    : model_(model), options_(asked), pageBlocks_(pageBlocks), progress_(asked.progressEnabled)
{
    options_.representation = Representation::compact;
    options_.extrapolation = Extrapolation::automatic;
    options_.traceKind = TraceKind::none;
    options_.traceCriterion = TraceCriterion::none;
    options_.reuse = false;
    options_.progressEnabled = true;
}

ModelChecker* BoundQueries::checker(SearchOrder order)
{
    const std::size_t k = std::size_t(order);
    if (k >= checkers_.size())
        return nullptr;
    if (!made_[k]) {
        made_[k] = true;
        if (model_->hasErrors())
            return nullptr;
        Options options = options_;
        options.order = order;
        checkers_[k] = new ModelChecker(model_, options, pageBlocks_);
        if (model_->hasErrors())
            checkers_[k] = nullptr;
    }
    return checkers_[k].get();
}

BoundConfirmation::BoundConfirmation(BoundQueries& queries, const StopToken& stop, AbstractJob& job,
                                     BoundRecord* records, const std::vector<BoundRecord>& ranges,
                                     const std::vector<uint8_t>& grown, int32_t constant,
                                     const std::vector<int32_t>& decidedUpTo, int64_t cost)
    : queries_(queries), stop_(stop), job_(job), records_(records), ranges_(ranges), grown_(grown),
      constant_(std::max(constant, 1)), past_(0), limit_(int64_t(1) << 16), decidedUpTo_(decidedUpTo),
      budget_(cost), sup_(job.getKind() == PropertyKind::SUP)
{
    past_ = pastEveryConstant(queries_.model(), job_, constant_);
}

int64_t BoundConfirmation::pastEveryConstant(ZEPH::TimedAutomataSystem* model, AbstractJob& job, int32_t constant)
{
    WrittenIntegers written;
    model->accept(written);
    written.add(job.getSource(0));
    return 4 * (std::max<int64_t>(std::max(constant, 1), written.largest) + 1);
}

BoundConfirmation::Reach BoundConfirmation::reaches(ZEPH::node_kind_t relation, const ZEPH::expr_t& e,
                                                    int64_t value, int64_t cap)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return Reach::unknown;
    return reachesGoal(ZEPH::expr_t::createBinary(
                           ZEPH::AND, job_.getSource(0),
                           ZEPH::expr_t::createBinary(relation, e, ZEPH::expr_t::createConstant(int32_t(value)))),
                       cap);
}

BoundConfirmation::Reach BoundConfirmation::witnessed(ZEPH::node_kind_t relation, const ZEPH::expr_t& e,
                                                      int64_t value)
{
    const SearchOrder order = order_;
    int64_t left = left_;
    const Reach answer = lookForWitness(
        [&](SearchOrder in, int64_t cap, int64_t& took) {
            order_ = in;
            const int64_t before = left_;
            const Reach at = reaches(relation, e, value, cap);
            took = before - left_;
            return at;
        },
        left);
    order_ = order;
    return answer;
}

BoundConfirmation::Reach BoundConfirmation::reachesGoal(const ZEPH::expr_t& goal, int64_t cap)
{
    int64_t explored = 0;
    const Reach answer = reachesGoal(goal, cap, explored);
    left_ -= explored;
    lastWork_ = explored;
    return answer;
}

BoundConfirmation::Reach BoundConfirmation::reachesGoal(const ZEPH::expr_t& goal, int64_t cap, int64_t& explored)
{
    if (asked_ >= budget)
        return Reach::unknown;
    ++asked_;
    return probe(queries_, order_, stop_, queries_.progress() ? &job_ : nullptr, goal,
                 std::min({left_, budget_.query(), cap}), explored);
}

BoundConfirmation::Reach BoundConfirmation::ask(BoundQueries& queries, const StopToken& stop, AbstractJob& job,
                                                ZEPH::node_kind_t relation, int32_t expression, int64_t value,
                                                int64_t cap, int64_t& explored, SearchOrder order)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return Reach::unknown;
    const ZEPH::expr_t goal = ZEPH::expr_t::createBinary(
        ZEPH::AND, job.getSource(0),
        ZEPH::expr_t::createBinary(relation, job.getSource(expression), ZEPH::expr_t::createConstant(int32_t(value))));
    return probe(queries, order, stop, queries.progress() ? &job : nullptr, goal, cap, explored);
}

BoundConfirmation::Reach BoundConfirmation::probe(BoundQueries& queries, SearchOrder order, const StopToken& stop,
                                                  AbstractJob* progress, const ZEPH::expr_t& goal, int64_t cap,
                                                  int64_t& explored)
{
    // Past the budget, or once the check is stopped, there is no query to
    // ask.
    if (cap <= 0 || stop.requested())
        return Reach::unknown;
    PropertyRecord record;
    record.kind = PropertyKind::EF;
    record.expression = ZEPH::expr_t::createUnary(ZEPH::EF, goal);

    ZEPH::TimedAutomataSystem* model = queries.model();
    const bool hadErrors = model->hasErrors();
    Reach answer = Reach::unknown;
    if (ModelChecker* checker = queries.checker(order)) {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->typeCheck(record.expression);
        if (!model->hasErrors()) {
            const base::ObjectRef<ProbeJob> job = new ProbeJob(record, *checker, cap, stop, progress);
            checker->check(job.get());
            explored = job->work();
            if (job->failed || job->stopped)
                answer = Reach::unknown;
            else if (job->getResult() == JobResult::HOLDS)
                answer = Reach::yes;
            else if (job->getResult() == JobResult::DOES_NOT_HOLD)
                answer = Reach::no;
        }
        // The checker stays for the next query; its states go now, as the
        // states of a client's query do.
        checker->giveBackDropped();
    }
    // A query of its own making must leave no trace in the client's model.
    if (!hadErrors && model->hasErrors())
        model->clearErrors();
    return answer;
}

std::optional<BoundConfirmation::Witness> BoundConfirmation::witnessOf(bool sup, bool clock, const BoundRecord& r)
{
    if (!clock)
        return Witness{sup ? ZEPH::GE : ZEPH::LE, sup ? r.lower : r.upper};
    const int32_t bound = sup ? r.lower : r.upper;
    if (sup && dbm::isInfinite(bound))
        return std::nullopt;
    const int64_t v = dbm::boundValue(bound);
    const bool strict = (bound & 1) == 0;
    if (sup)
        return strict ? Witness{ZEPH::GT, v - 1} : Witness{ZEPH::GE, v};
    if (v < 0)
        return std::nullopt;
    return strict ? Witness{ZEPH::LT, v + 1} : Witness{ZEPH::LE, v};
}

BoundConfirmation::Reach BoundConfirmation::reachesCondition()
{
    // Asked once, and charged to every bound that needs it, as each would
    // pay for it alone. A query cut short may fit in the next bound's
    // budget.
    if (condition_ < 0) {
        int64_t explored = 0;
        const Reach met = reachesGoal(job_.getSource(0), INT64_MAX, explored);
        left_ -= explored;
        if (met != Reach::unknown) {
            condition_ = int32_t(met);
            conditionCost_ = explored;
        }
        return met;
    }
    left_ -= conditionCost_;
    return Reach(condition_);
}

bool BoundConfirmation::run()
{
    std::vector<std::size_t> all;
    for (int32_t i = 1; i < job_.getExpressionCount(); ++i)
        all.push_back(std::size_t(i - 1));
    return run(all);
}

bool BoundConfirmation::run(const std::vector<std::size_t>& which)
{
    bool exact = true;
    for (const std::size_t r : which) {
        const bool clock = job_.getSource(int32_t(r) + 1).getType().is(ZEPH::CLOCK);
        // Each bound has the queries it needs, however many are asked beside.
        asked_ = 0;
        left_ = budget_.queries();
        const bool confirmed = !records_[r].seen ? confirmUnseen(r, clock)
                               : sup_           ? confirmSup(r, clock)
                                                : confirmInf(r, clock);
        exact = exact && confirmed;
    }
    return exact;
}

void BoundConfirmation::giveUp(std::size_t i, bool clock)
{
    BoundRecord& r = records_[i];
    r.seen = true;
    if (sup_)
        r.lower = clock ? atInfinity : ranges_[i].upper;
    else
        r.upper = clock ? dbm::boundLE(0) : ranges_[i].lower;
}

// A bound the search never met stands when the condition is never met;
// otherwise it is searched for by queries alone.
bool BoundConfirmation::confirmUnseen(std::size_t i, bool clock)
{
    const Reach met = reachesCondition();
    if (met == Reach::no)
        return true;
    if (met == Reach::unknown) {
        giveUp(i, clock);
        return false;
    }
    return sup_ ? searchSup(i, clock) : searchInf(i, clock);
}

bool BoundConfirmation::confirmSup(std::size_t i, bool clock)
{
    BoundRecord& r = records_[i];
    const ZEPH::expr_t e = job_.getSource(int32_t(i) + 1);
    if (!clock) {
        if (witnessed(ZEPH::GE, e, r.lower) == Reach::yes && reaches(ZEPH::GT, e, r.lower) == Reach::no)
            return true;
        return searchSup(i, clock);
    }
    if (r.lower == atInfinity) {
        // A proof of growth stands unless the clock stays below a value
        // past every constant: a wrong proof is caught there.
        if (i < grown_.size() && grown_[i] && passes(e) == Reach::yes)
            return true;
        return searchSup(i, clock);
    }
    const int64_t v = dbm::boundValue(r.lower);
    const bool strict = (r.lower & 1) == 0;
    const std::optional<Witness> w = witnessOf(true, clock, r);
    if (!w)
        return searchSup(i, clock);
    // A search that kept the clock exact found the bound as the queries
    // would: its states are the model's, up to clocks it does not read.
    if (decidedUpTo(i) == keptExact)
        return true;
    const bool reached = witnessed(w->relation, e, w->value) == Reach::yes;
    if (reached && (v <= decidedUpTo(i) || reaches(strict ? ZEPH::GE : ZEPH::GT, e, v) == Reach::no))
        return true;
    return searchSup(i, clock);
}

BoundConfirmation::Reach BoundConfirmation::passes(const ZEPH::expr_t& e)
{
    // Depth first: a clock that grows for ever passes the value on the
    // runs the search follows at once, where breadth first would take
    // every state short of it first, the clock kept exact up to it. The
    // answer is the same in either order.
    const SearchOrder order = order_;
    order_ = SearchOrder::depthFirst;
    const Reach answer = reaches(ZEPH::GT, e, past_);
    order_ = order;
    return answer;
}

std::optional<bool> BoundConfirmation::settleUnmet(std::size_t i, bool clock)
{
    const Reach met = reachesCondition();
    if (met == Reach::no) {
        BoundRecord& r = records_[i];
        r = ranges_[i];
        if (clock)
            r = {dbm::boundLE(0), atInfinity, false};
        r.seen = false;
        return true;
    }
    if (met == Reach::unknown) {
        giveUp(i, clock);
        return false;
    }
    return std::nullopt;
}

std::optional<int64_t> BoundConfirmation::leastCrossing(
    std::size_t i, bool clock, ZEPH::node_kind_t relation, Reach crossed)
{
    const ZEPH::expr_t e = job_.getSource(int32_t(i) + 1);
    // The probe does not cross at lo and crosses at hi; it only ever turns
    // from not crossing to crossing as the value grows.
    int64_t lo = 0;
    int64_t hi = 0;
    // The work of the queries that answered at lo and at hi, -1 for none.
    int64_t loWork = -1;
    int64_t hiWork = -1;
    // Whether what is left pays for `first` queries more and then one for
    // each halving of an interval `width` wide, each at `each` work (none
    // known: 0): past either the work or the queries left, the bound is
    // left open at once rather than once the budget is spent.
    auto affordable = [&](int32_t first, int64_t width, int64_t each) {
        int32_t steps = first;
        for (int64_t n = width; n > 1; n = (n + 1) / 2)
            ++steps;
        return asked_ + steps <= budget && !(each > 0 && steps * each > left_);
    };
    if (clock) {
        lo = -1;
        hi = std::max<int64_t>(constant_, 1);
        // A clock seen past the last value the doubling may ask is past
        // every value it asks: it would give up there, so it gives up now.
        if (relation == ZEPH::GT && crossed == Reach::no) {
            int64_t top = hi;
            while (2 * top <= limit_)
                top *= 2;
            const SearchOrder order = order_;
            order_ = SearchOrder::depthFirst;
            const Reach past = reaches(relation, e, top, budget_.reserve());
            order_ = order;
            if (past == Reach::yes) {
                giveUp(i, clock);
                return std::nullopt;
            }
        }
        for (;;) {
            // Past four times the value past every constant a bound by
            // counted rounds is rare (most lie below twice it), and a
            // doubling that goes on there is mostly that of a clock that
            // grows for ever, each query dearer than the last: there each
            // query has one unit, so that such a clock stays M after a few
            // units rather than after the eight its last query would run
            // to.
            const Reach at = reaches(relation, e, hi, hi > 4 * past_ ? budget_.unit() : INT64_MAX);
            if (at == crossed) {
                hiWork = lastWork_;
                break;
            }
            if (at == Reach::unknown || 2 * hi > limit_) {
                giveUp(i, clock);
                return std::nullopt;
            }
            lo = hi;
            loWork = lastWork_;
            hi *= 2;
            // A sup's query at a larger value explores at least what the
            // one the clock passed did: the next finds the clock past hi
            // again or nothing beyond it, and then the halving between lo
            // and hi follows, each query as dear. Where the budget cannot
            // pay for the next and that halving, no answer the doubling
            // reaches can be settled.
            if (relation == ZEPH::GT && crossed == Reach::no && !affordable(1, hi - lo, loWork)) {
                giveUp(i, clock);
                return std::nullopt;
            }
        }
    } else {
        lo = int64_t(ranges_[i].lower) - 1;
        hi = ranges_[i].upper;
    }
    while (hi - lo > 1) {
        // One query for each halving of the interval is left to ask, each
        // about as costly as those at its ends, which search as deep: what
        // is left must pay for them at the cheaper end's cost.
        const int64_t cheapest = loWork < 0 ? hiWork : hiWork < 0 ? loWork : std::min(loWork, hiWork);
        if (!affordable(0, hi - lo, std::max<int64_t>(cheapest, 0))) {
            giveUp(i, clock);
            return std::nullopt;
        }
        const int64_t mid = lo + (hi - lo) / 2;
        const Reach at = reaches(relation, e, mid);
        if (at == Reach::unknown) {
            giveUp(i, clock);
            return std::nullopt;
        }
        (at == crossed ? hi : lo) = mid;
        (at == crossed ? hiWork : loWork) = lastWork_;
    }
    return hi;
}

bool BoundConfirmation::searchSup(std::size_t i, bool clock)
{
    if (const auto settled = settleUnmet(i, clock))
        return *settled;
    // The least value nothing is reached above.
    const auto found = leastCrossing(i, clock, ZEPH::GT, Reach::no);
    if (!found)
        return false;
    const int64_t hi = *found;
    BoundRecord& r = records_[i];
    r.seen = true;
    if (!clock) {
        r.lower = int32_t(hi);
        return true;
    }
    // The bound is hi; whether it is reached decides its strictness.
    const Reach at = reaches(ZEPH::GE, job_.getSource(int32_t(i) + 1), hi);
    if (at == Reach::unknown) {
        giveUp(i, clock);
        return false;
    }
    r.lower = at == Reach::yes ? dbm::boundLE(int32_t(hi)) : dbm::boundLS(int32_t(hi));
    return true;
}

bool BoundConfirmation::confirmInf(std::size_t i, bool clock)
{
    BoundRecord& r = records_[i];
    const ZEPH::expr_t e = job_.getSource(int32_t(i) + 1);
    if (!clock) {
        if (witnessed(ZEPH::LE, e, r.upper) == Reach::yes && reaches(ZEPH::LT, e, r.upper) == Reach::no)
            return true;
        return searchInf(i, clock);
    }
    const int64_t v = dbm::boundValue(r.upper);
    const bool strict = (r.upper & 1) == 0;
    const std::optional<Witness> w = witnessOf(false, clock, r);
    if (!w)
        return searchInf(i, clock);
    if (decidedUpTo(i) == keptExact)
        return true;
    const bool reached = witnessed(w->relation, e, w->value) == Reach::yes;
    // No clock is below 0: x < 0 needs no query.
    const bool below = v <= decidedUpTo(i) ? false
                       : strict      ? reaches(ZEPH::LE, e, v) != Reach::no
                                     : v > 0 && reaches(ZEPH::LT, e, v) != Reach::no;
    if (reached && !below)
        return true;
    return searchInf(i, clock);
}

bool BoundConfirmation::searchInf(std::size_t i, bool clock)
{
    if (const auto settled = settleUnmet(i, clock))
        return *settled;
    // The least value something is reached at or below.
    const auto found = leastCrossing(i, clock, ZEPH::LE, Reach::yes);
    if (!found)
        return false;
    const int64_t hi = *found;
    BoundRecord& r = records_[i];
    r.seen = true;
    if (!clock) {
        r.upper = int32_t(hi);
        return true;
    }
    // Nothing at or below hi - 1 is reached, something at or below hi: the
    // bound is hi, reached, or hi - 1 approached from above.
    if (hi == 0) {
        r.upper = dbm::boundLE(0);
        return true;
    }
    const Reach under = reaches(ZEPH::LT, job_.getSource(int32_t(i) + 1), hi);
    if (under == Reach::unknown) {
        giveUp(i, clock);
        return false;
    }
    r.upper = under == Reach::yes ? dbm::boundLS(int32_t(hi - 1)) : dbm::boundLE(int32_t(hi));
    return true;
}
