#include "verifier/checker/bound_search.h"

#include "verifier/system/constraint_expression.h"
#include "verifier/system/symbolic_state.h"

void ReachabilitySup::start()
{
    condition_ = nullptr;
    bounded_.clear();
    feedback_ = context_.boundFeedback;
    job_ = context_.job;
    if (!job_)
        return;
    condition_ = job_->getExpression(0);
    for (int32_t i = 1; i < job_->getExpressionCount(); ++i) {
        ExpressionRef e = job_->getExpression(i);
        const bool clock = dynamic_cast<ClockSupExpr*>(e.get()) != nullptr;
        bounded_.push_back({std::move(e), clock});
    }
}

bool ReachabilitySup::meetsCondition(Successor* successor)
{
    return condition_->evaluate(successor->state.get()) != 0;
}

void ReachabilitySup::evaluateBounds(Successor* successor, bool& settled, bool upper)
{
    for (std::size_t i = 0; i < bounded_.size(); ++i) {
        BoundRecord& r = feedback_[i];
        const int32_t v = bounded_[i].expression->evaluate(successor->state.get());
        if (!upper) {
            if (v >= r.lower) {
                r.lower = v;
                r.seen = true;
            }
        } else {
            // A clock's lower bounds are encoded: at equal values the
            // non-strict one (odd) is the lower, which flipping the
            // strictness bit orders.
            const bool lower = bounded_[i].clock ? (v ^ 1) <= (r.upper ^ 1) : v <= r.upper;
            if (lower) {
                r.upper = v;
                r.seen = true;
            }
        }
        settled = settled && r.lower == r.upper;
    }
}

bool ReachabilitySup::passWhenSettled(Successor* successor, bool settled)
{
    return settled && next->put(successor);
}

bool ReachabilitySup::put(Successor* successor)
{
    if (!meetsCondition(successor))
        return false;
    if (bounded_.empty())
        return next->put(successor);
    bool settled = true;
    evaluateBounds(successor, settled, false);
    return passWhenSettled(successor, settled);
}

bool ReachabilityInf::put(Successor* successor)
{
    if (!meetsCondition(successor))
        return false;
    if (bounded_.empty())
        return next->put(successor);
    bool settled = true;
    evaluateBounds(successor, settled, true);
    return passWhenSettled(successor, settled);
}

// ---- choosing the stages -----------------------------------------------------

BoundSearch::BoundSearch(const SearchContext& context, pipeline::ConnectableCollection& members)
    : context_(context), sup_(new ReachabilitySup(context)), inf_(new ReachabilityInf(context)),
      widen_(new BoundDriftStage(drift_, true)), count_(new BoundDriftStage(drift_, false))
{
    members.add(sup_);
    members.add(inf_);
    members.add(widen_);
    members.add(count_);
}

bool BoundSearch::prepare()
{
    AbstractJob* job = context_.job;
    System* system = context_.system;
    const int32_t kind = job ? job->getKind() : -1;
    bound_ = kind == PropertyKind::SUP ? sup_ : kind == PropertyKind::INF ? inf_ : nullptr;

    // The clocks whose bounds the query asks for.
    std::vector<uint32_t> queried;
    if (bound_ && system) {
        for (int32_t i = 1; i < job->getExpressionCount(); ++i)
            if (auto* e = dynamic_cast<ClockSupExpr*>(job->getExpression(i).get()))
                for (int32_t clock : e->getClocks())
                    if (clock > 0 && clock < system->getClockCount())
                        queried.push_back(uint32_t(clock));
    }
    if (queried.empty())
        drift_.deactivate();
    else
        drift_.prepare(*system, context_.bounds, queried, kind == PropertyKind::SUP);
    return bound_ != nullptr;
}

pipeline::Filter<Successor, Successor>* BoundSearch::beforeList() const
{
    return bound_ && drift_.active() ? widen_ : nullptr;
}

pipeline::Sink<Successor>* BoundSearch::connect(pipeline::Sink<Successor>* next)
{
    bound_->connect(next);
    if (!drift_.active())
        return bound_;
    count_->connect(bound_);
    return count_;
}
