/*
 * Holds what one query carries through its check: compilation appends pairs of source and compiled
 * expression, and the checkers read them back by position or from the end. Positions have fixed
 * meanings, so the pairs stay in the order they were added. clearCompiled has to run before a
 * property is compiled again, or the new pairs would land behind the old ones.
 */
#include "verifier/checker/job.h"

#include <boost/format.hpp>

#include "verifier/system/exceptions.h"

AbstractJob::AbstractJob(const PropertyRecord& property)
    : property_(property), statistics_(new DefaultStatisticsCollector)
{
    base::initProcessHandle();
}

AbstractJob::~AbstractJob()
{
    // The compiled expressions may hold on to stages that publish statistics,
    // so they go before the collector; the traces before the recorded runs.
    expressions_.clear();
    statistics_ = nullptr;
    property_.expression = ZEPH::expr_t();
    continuation_ = nullptr;
    trace_ = nullptr;
    simulation.series.clear();
    simulation.stopPredicate = nullptr;
}

bool AbstractJob::isLivenessProperty() const
{
    return property_.kind == PropertyKind::EG || property_.kind == PropertyKind::AF ||
           property_.kind == PropertyKind::LEADS_TO;
}

bool AbstractJob::isReachabilityProperty() const
{
    // Kinds missing both here and in isLivenessProperty, such as the statistical kinds 7, 8, 11
    // and 12, answer false to both questions.
    switch (property_.kind) {
    case PropertyKind::AG:
    case PropertyKind::EF:
    case PropertyKind::AG_STAR:
    case PropertyKind::EF_STAR:
        return true;
    default:
        return false;
    }
}

ZEPH::expr_t AbstractJob::getSource(int32_t i) const
{
    // Tested while still signed: -1 cast to std::size_t would become a huge index.
    if (i < 0 || i >= getExpressionCount())
        throw Bug(boost::format("No compiled expression %1% among %2%") % i % expressions_.size());
    return expressions_[std::size_t(i)].source;
}

ExpressionRef AbstractJob::getExpression(int32_t i) const
{
    if (i < 0)
        throw Bug(boost::format("No compiled expression %1%") % i);
    // With two pairs, index 1 gives the second expression and index 2 a fresh constant, whereas
    // getSource(2) raises Bug.
    if (i >= getExpressionCount())
        return new Constant(1);
    return expressions_[std::size_t(i)].expression;
}

void AbstractJob::checkNotEmpty() const
{
    // back() on an empty vector is undefined, so both getLast methods come through here first.
    if (expressions_.empty())
        throw Bug("The job has no compiled expression");
}

ZEPH::expr_t AbstractJob::getLastSource() const
{
    checkNotEmpty();
    return expressions_.back().source;
}

ExpressionRef AbstractJob::getLastExpression() const
{
    checkNotEmpty();
    return expressions_.back().expression;
}

void AbstractJob::addExpression(const ZEPH::expr_t& source, const ExpressionRef& compiled)
{
    expressions_.push_back({source, compiled});
}

void AbstractJob::clearCompiled()
{
    expressions_.clear();
    simulation.series.clear();
    simulation.realFunctions = false;
    traits = CodeTraits();
}

void AbstractJob::acceptAll(ExpressionVisitor& visitor)
{
    for (const Compiled& c : expressions_)
        c.expression->accept(visitor);
}

void AbstractJob::setTraces(const TraceRef& trace, const TraceRef& continuation)
{
    trace_ = trace;
    continuation_ = continuation;
}
