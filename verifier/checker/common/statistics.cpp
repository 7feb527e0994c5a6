/*
 * Keeps counter records in a list and drops a provider's records when that provider is destroyed
 * or given a collector.
 */
#include "verifier/checker/common/statistics.h"

void DefaultStatisticsCollector::addStatistic(const StatisticRecord& record)
{
    records_.push_back(record);
}

void DefaultStatisticsCollector::removeProvider(const StatisticsProvider* provider)
{
    records_.remove_if([provider](const StatisticRecord& r) { return r.provider == provider; });
}

const StatisticRecord* DefaultStatisticsCollector::find(std::string_view name) const
{
    for (const StatisticRecord& r : records_) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

AbstractStatisticsProvider::~AbstractStatisticsProvider()
{
    if (collector_)
        collector_->removeProvider(this);
}

void AbstractStatisticsProvider::setCollector(StatisticsCollector* collector)
{
    // Happens even when the same collector is set again, so the provider must then register its
    // counters anew.
    if (collector_)
        collector_->removeProvider(this);
    collector_ = collector;
}
