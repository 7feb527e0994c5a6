/*
 * Checks how statistics records stay tied to the provider that registered them: found by exact
 * name, and gone from a collector once their provider is destroyed or moves elsewhere. Provider
 * links itself to a collector and then adds records that point back to it, and contents() lists
 * what a collector holds at that moment. The fixture gives two providers a record of the same name
 * in one collector, so a test can tell whose record was found or removed.
 */
#include "verifier/checker/common/statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A provider that answers its id times ten and registers records by name.
class Provider : public AbstractStatisticsProvider
{
public:
    int32_t getStatistic(int32_t id) override { return id * 10; }

    void attach(StatisticsCollector* collector, std::vector<std::string> names)
    {
        // Linking comes first, and it is also the step that clears up: moving to another
        // collector, or to none, takes this provider's records out of the old one.
        setCollector(collector);
        // Ids start at 1 on every attach, so they are unique only within one provider: "Load" is 2
        // for x but 1 for y.
        int32_t id = 1;
        for (const std::string& name : names) {
            StatisticRecord r;
            r.id = id++;
            r.provider = this;
            r.category = "Passed/Waiting set";
            r.name = name;
            r.unit = "states";
            collector->addStatistic(r);
        }
    }
};

// The names and owners of a collector's records, in order.
std::vector<std::pair<std::string, const StatisticsProvider*>> contents(
    const DefaultStatisticsCollector& c)
{
    std::vector<std::pair<std::string, const StatisticsProvider*>> out;
    for (const StatisticRecord& r : c)
        out.emplace_back(r.name, r.provider);
    return out;
}

// Provider x with "Size" and "Load", then provider y with "Load", in one
// collector.
struct TwoProviders : ::testing::Test
{
    base::ObjectRef<DefaultStatisticsCollector> collector{new DefaultStatisticsCollector};
    // Held by pointer so that a test can destroy x while the collector and y live on.
    std::unique_ptr<Provider> x = std::make_unique<Provider>();
    Provider y;

    void SetUp() override
    {
        x->attach(collector.get(), {"Size", "Load"});
        y.attach(collector.get(), {"Load"});
    }
};

TEST_F(TwoProviders, FindAnswersTheFirstRecordOfExactlyThatName)
{
    const StatisticRecord* load = collector->find("Load");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->provider, x.get());
    // x registered "Size" as 1 and "Load" as 2, so its statistic reads 2 * 10 = 20; the "Load" of
    // y would read 10.
    EXPECT_EQ(load->id, 2);
    EXPECT_EQ(load->provider->getStatistic(load->id), 20);
    EXPECT_EQ(load->unit, "states");
    // attach() leaves these three fields alone, so they show the defaults of a record.
    EXPECT_FALSE(load->firstFlag);
    EXPECT_TRUE(load->secondFlag);
    EXPECT_EQ(load->thirdValue, 1);

    EXPECT_EQ(collector->find("Loa"), nullptr);
    EXPECT_EQ(collector->find("Loads"), nullptr);
    EXPECT_EQ(collector->find("load"), nullptr);
    EXPECT_EQ(collector->find(""), nullptr);
}

TEST_F(TwoProviders, DestroyingAProviderRemovesExactlyItsRecords)
{
    Provider z;
    z.attach(collector.get(), {"Depth"});
    // Kept only to compare addresses; it must not be dereferenced after the reset.
    const StatisticsProvider* xp = x.get();
    x.reset();
    using Entry = std::pair<std::string, const StatisticsProvider*>;
    // The "Load" of y survives the removal of x's "Load": records go by owner, not by name.
    EXPECT_EQ(contents(*collector), (std::vector<Entry>{{"Load", &y}, {"Depth", &z}}));
    EXPECT_NE(collector->find("Load")->provider, xp);
    EXPECT_EQ(collector->find("Size"), nullptr);
}

TEST_F(TwoProviders, AttachingElsewhereLeavesNoRecordBehind)
{
    base::ObjectRef<DefaultStatisticsCollector> other{new DefaultStatisticsCollector};
    x->attach(other.get(), {"Size", "Load"});
    using Entry = std::pair<std::string, const StatisticsProvider*>;
    EXPECT_EQ(contents(*collector), (std::vector<Entry>{{"Load", &y}}));
    EXPECT_EQ(contents(*other), (std::vector<Entry>{{"Size", x.get()}, {"Load", x.get()}}));
    EXPECT_EQ(x->getCollector(), other.get());

    // Detaching, too.
    x->setCollector(nullptr);
    EXPECT_TRUE(contents(*other).empty());
    EXPECT_EQ(x->getCollector(), nullptr);
}

TEST(StatisticsCollector, AProviderKeepsItsCollectorAliveUntilItGoes)
{
    Provider p;
    {
        base::ObjectRef<DefaultStatisticsCollector> c{new DefaultStatisticsCollector};
        p.attach(c.get(), {"Load"});
        // One reference is the local handle, the other was taken by the provider in setCollector.
        EXPECT_EQ(c->references(), 2);
    }
    // The job let go of its collector; the provider's records go with the
    // provider, under the sanitizer without a read of freed memory.
    ASSERT_NE(p.getCollector(), nullptr);
    EXPECT_EQ(static_cast<DefaultStatisticsCollector*>(p.getCollector())->find("Load")->provider, &p);
}

} // namespace
