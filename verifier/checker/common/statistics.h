// Counters that components publish while a query runs, such as the number of
// states a passed/waiting list holds. Each job owns one collector; a provider
// attaches itself when the pipeline hands it the job's collector and
// registers its counters there, and the job finds a counter by name whenever
// it reports progress.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_STATISTICS_H
#define KORVEN_VERIFIER_CHECKER_COMMON_STATISTICS_H

#include "base/object.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

class StatisticsProvider
{
public:
    virtual ~StatisticsProvider() = default;
    // The current value of the provider's counter with this id.
    virtual int32_t getStatistic(int32_t id) = 0;
};

// One registered counter. Only id, provider and name are read by the engine;
// the rest describes the counter to whoever lists them.
struct StatisticRecord
{
    int32_t id = 0;
    StatisticsProvider* provider = nullptr;
    std::string category;
    std::string name;
    std::string unit;
    bool firstFlag = false;
    bool secondFlag = true;
    int32_t thirdValue = 1;
};

class StatisticsCollector : public base::Object
{
public:
    // Keeps a copy of the record.
    virtual void addStatistic(const StatisticRecord& record) = 0;
    // Forgets every record of the provider.
    virtual void removeProvider(const StatisticsProvider* provider) = 0;
};

// Records in the order of registration; a name or id registered twice is kept
// twice.
class DefaultStatisticsCollector : public StatisticsCollector
{
public:
    using iterator = std::list<StatisticRecord>::iterator;
    using const_iterator = std::list<StatisticRecord>::const_iterator;

    void addStatistic(const StatisticRecord& record) override;
    void removeProvider(const StatisticsProvider* provider) override;

    // The first record registered under exactly this name, or null.
    const StatisticRecord* find(std::string_view name) const;

    iterator begin() { return records_.begin(); }
    iterator end() { return records_.end(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

private:
    std::list<StatisticRecord> records_;
};

// Base of the components that publish counters. It remembers the collector it
// is attached to, so that its records leave that collector with it: whether
// it is destroyed or attached elsewhere, the collector never keeps a record
// whose provider is gone.
class AbstractStatisticsProvider : public StatisticsProvider
{
public:
    AbstractStatisticsProvider() = default;
    // A copy would leave the records of one of the two behind.
    AbstractStatisticsProvider(const AbstractStatisticsProvider&) = delete;
    AbstractStatisticsProvider& operator=(const AbstractStatisticsProvider&) = delete;
    ~AbstractStatisticsProvider() override;

    // Removes this provider's records from the collector it held, then holds
    // the given one (or none). Registers nothing: the provider adds its
    // records itself afterwards.
    void setCollector(StatisticsCollector* collector);

    StatisticsCollector* getCollector() const { return collector_.get(); }

private:
    base::ObjectRef<StatisticsCollector> collector_;
};

#endif
