#include "server/job.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "io_capture.h"
#include "server/protocol.h"

namespace {

// Counts up to a fixed value for the load.
class FixedLoad : public StatisticsProvider
{
public:
    int32_t getStatistic(int32_t id) override { return id == 2 ? 17 : -1; }
};

const std::regex record("progress\n-?[0-9]+( [0-9]+){2} 0( [0-9]+){6} \\.\n");

TEST(ProgressRecord, FiguresInTheirOrder)
{
    base::HostMemoryInfo host;
    host.freePhysical = 4;
    host.freePageFile = 6;
    host.totalPhysical = 99;
    base::ProcessUsage usage{1, 2, 5, 7, 8, 9};
    std::ostringstream os;
    server::writeProgressRecord(os, -3, host, usage);
    EXPECT_EQ(os.str(), "progress\n-3 1 2 0 4 5 6 7 8 9 .\n");
}

TEST(Job, TickSamplesAfterACalibratedNumberOfCalls)
{
    IoCapture io("");
    base::ObjectRef<server::Job> job = new server::Job(PropertyRecord{});
    // The first call only counts; the second writes a record at once (no
    // record was ever written); then, while less than a second passes
    // between samples, the period doubles from 1 on.
    job->tick();
    EXPECT_EQ(io.output(), "");
    job->tick();
    EXPECT_TRUE(std::regex_match(io.output(), record)) << io.output();
    EXPECT_EQ(job->getTickPeriod(), 0);
    const int32_t expected[] = {1, 1, 2, 2, 2, 4};
    for (int32_t period : expected) {
        job->tick();
        EXPECT_EQ(job->getTickPeriod(), period);
    }
}

TEST(Job, TheFirstRecordShowsNoLoadAndLaterOnesTheList)
{
    IoCapture io("");
    base::ObjectRef<server::Job> job = new server::Job(PropertyRecord{});
    FixedLoad load;
    StatisticRecord entry;
    entry.id = 2;
    entry.provider = &load;
    entry.name = "Load";
    job->getStatistics()->addStatistic(entry);

    job->sampleAndPrint();
    job->sampleAndPrint();
    const std::string out = io.output();
    ASSERT_EQ(out.rfind("progress\n0 ", 0), 0u) << out;
    EXPECT_NE(out.find("progress\n17 "), std::string::npos) << out;
    EXPECT_EQ(job->getTickPeriod(), 0);
}

// A list registers its load with the job's statistics while its search
// runs and takes it back when it goes; "modelCheck" writes one more record
// after the search.
class ListLoad : public AbstractStatisticsProvider
{
public:
    int32_t getStatistic(int32_t) override { return 23; }
};

TEST(Job, ARecordAfterTheListIsGoneShowsNoLoad)
{
    IoCapture io("");
    base::ObjectRef<server::Job> job = new server::Job(PropertyRecord{});
    auto* list = new ListLoad;
    list->setCollector(job->getStatistics());
    StatisticRecord entry;
    entry.id = 2;
    entry.provider = list;
    entry.name = "Load";
    job->getStatistics()->addStatistic(entry);
    job->sampleAndPrint();
    job->sampleAndPrint();
    delete list;
    job->sampleAndPrint();
    const std::string out = io.output();
    const std::size_t last = out.rfind("progress\n");
    EXPECT_NE(out.find("progress\n23 "), std::string::npos) << out;
    EXPECT_EQ(out.compare(last, 11, "progress\n0 "), 0) << out;
}

TEST(Job, ReportedErrorsAreProtocolErrorsTakenLiterally)
{
    base::ObjectRef<server::Job> job = new server::Job(PropertyRecord{});
    try {
        job->reportError("100% $Cannot_use %s");
        FAIL() << "no error";
    } catch (const server::ProtocolError& e) {
        EXPECT_STREQ(e.what(), "100% $Cannot_use %s");
    }
}

}  // namespace
