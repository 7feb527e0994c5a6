/*
 * Checks the backward distances that steer a search towards the locations and variables a property
 * reads. A typical test turns text lines into a small model, builds a DistanceAnalysis over its
 * system with chosen weights and calls computeDistances(), which leaves its results in the model's
 * own edges and locations, where the test reads them. Which locations can be reached is settled
 * before computeDistances() runs, and edges that can never fire get no distance. The last tests
 * print the results as a DOT graph and compare the text.
 */
#include "verifier/filters/distance_analysis.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/verifier/filters/distance_model.h"
#include "verifier/system/exceptions.h"
#include "tests/small_stack.h"

using distance_support::DistanceSettings;
using distance_support::Model;
using distance_support::Property;

namespace {

struct Case
{
    const char* name;
    // Weights that differ from the defaults. With process weight 2, location weight 10 and
    // edge-count weight 100, a process with two locations and one edge costs 2 + 10 * 2 + 100 * 1
    // = 122. A step to a writer counts that twice, so B's edge gets 1 + 244 = 245.
    const char* environment;
    const char* channels;
    const char* variables;
    std::vector<std::string> processes;
    const char* property; // what it reads; "deadlock" adds a deadlock test
    // What computeDistances() returns. It is false when a deadlock test comes with no location and
    // no written variable to start from. A property that reads nothing and has no deadlock test
    // still gives true, with no distance set.
    bool guides;
    // Edges first, then locations, in index order. In "A e:4,1 l:4,1,-" the edge 1>2 enters the
    // target and gets 1, location 1 takes that 1, and the edge 0>1 adds 3 to make 4. The target
    // location itself has no distance.
    const char* distances;
    // One digit per location, 1 if it can be reached from the initial one. In "A:110 B:10" both
    // processes send on a two-party channel that nobody receives on, so neither edge fires and the
    // locations behind them stay 0.
    const char* reached;
};

class Distances : public ::testing::TestWithParam<Case>
{
};

// The distance spreads from A's edge into the target, which gets 1. An edge of B that receives
// what A sends gets 1 + 1 = 2, and an edge of B that writes A's guard variable gets 1 + 2 = 3. A
// writer in A itself gets nothing through the variable, since within one process only steps along
// its edges count.
TEST_P(Distances, FlowBackFromTheProperty)
{
    const Case& c = GetParam();
    DistanceSettings settings(c.environment);
    Model model(c.channels, c.variables, c.processes);
    std::string reads = c.property;
    Property::Test test = Property::None;
    // The word is cut out because reads() would throw on it as an unknown variable. The blank left
    // behind in "v deadlock" does no harm, as names are split at blanks.
    if (const std::size_t at = reads.find("deadlock"); at != std::string::npos) {
        reads.erase(at, 8);
        test = Property::Deadlock;
    }
    // reads() adds a location variable such as A.2 to the system on first use, so here the system
    // is complete before the analysis is built.
    ExpressionRef property(new Property(model.reads(reads), test, model.system));
    DistanceAnalysis analysis(model.system.get(), settings.weights());
    // Compared before computeDistances() so that the flags cannot come from the backward pass.
    EXPECT_EQ(c.reached, model.reached());
    EXPECT_EQ(c.guides, analysis.computeDistances(property.get()));
    EXPECT_EQ(c.distances, model.distances());
}

// With the default weights a step back along an edge of the same process
// costs 3, a step to a synchronisation partner 1 and one to a writer of a
// variable 2. "-" is no distance.
INSTANTIATE_TEST_SUITE_P(
    Models, Distances,
    ::testing::Values(
        Case{"ChainBackFromTheTarget", "", "", "", {"A: 0>1 1>2"}, "A.2", true,
             "A e:4,1 l:4,1,-", "A:111"},
        Case{"WriterOfAGuardVariableInAnotherProcess", "", "", "v",
             {"A: 0>1/g:v", "B: 0>1/w:v"}, "A.1", true, "A e:1 l:1,-; B e:3 l:3,-",
             "A:11 B:11"},
        Case{"WriterInTheSameProcessIsNoStep", "", "", "v", {"A: 0>1/g:v 0>2/w:v"}, "A.1",
             true, "A e:1,- l:1,-,-", "A:111"},
        Case{"ReceiverOfTheTargetEdgeIsAPartner", "", "c", "", {"A: 0>1/!1", "B: 0>1/?1"},
             "A.1", true, "A e:1 l:1,-; B e:2 l:2,-", "A:11 B:11"},
        Case{"DeferredEdgeFiresOnceThePartnerIsReached", "", "c", "",
             {"A: 0>1/?1", "B: 0>1 1>2/!1"}, "A.1", true, "A e:1 l:1,-; B e:5,2 l:5,2,-",
             "A:11 B:111"},
        Case{"TwoPartyChannelWithoutReceiverNeverFires", "", "c", "",
             {"A: 0>1 1>2/!1", "B: 0>1/!1"}, "A.2", true, "A e:-,- l:-,-,-; B e:- l:-,-",
             "A:110 B:10"},
        Case{"BroadcastSendNeedsNoReceiver", "", "*b", "", {"A: 0>1/!1 1>2"}, "A.2", true,
             "A e:4,1 l:4,1,-", "A:111"},
        Case{"BroadcastReceiveWithoutSenderNeverFires", "", "*b", "", {"A: 0>1/?1"}, "A.1",
             true, "A e:- l:-,-", "A:10"},
        Case{"BroadcastReceiveWithAReachedSender", "", "*b", "", {"A: 0>1/?1", "B: 0>1/!1"},
             "A.1", true, "A e:1 l:1,-; B e:2 l:2,-", "A:11 B:11"},
        Case{"SenderBehindAnUnreachedLocationIsNoPartner", "", "*b c", "",
             {"A: 0>1/?1", "B: 0>1/?2 1>2/!1"}, "A.1", true, "A e:- l:-,-; B e:-,- l:-,-,-",
             "A:10 B:100"},
        // A's edge reaches B's second edge through v (3) before its first
        // through the channel (2): L0 keeps what came last.
        Case{"StepsOfOneEdgeAreTakenInOrder", "", "c", "v", {"A: 0>1/!1/g:v", "B: 0>1/?1 0>2/w:v"},
             "A.1", true, "A e:1 l:1,-; B e:2,3 l:2,-,-", "A:11 B:111"},
        // L0 keeps 7 from the edge relaxed last, not the smaller 4.
        Case{"LocationTakesTheEdgeRelaxedLast", "", "", "", {"A: 0>1 0>2 1>3 2>4 4>3"}, "A.3",
             true, "A e:4,7,1,4,1 l:7,1,4,-,1", "A:11111"},
        Case{"InvariantOfTheTargetIsFollowed", "", "", "v", {"A: 0>1 I1:v", "B: 0>1/w:v"},
             "A.1", true, "A e:1 l:1,-; B e:3 l:3,-", "A:11 B:11"},
        Case{"UpdateAndSynchronisationReadsAreFollowed", "", "", "v w",
             {"A: 0>1/r:v/s:w", "B: 0>1/w:v", "C: 0>1/w:w"}, "A.1", true,
             "A e:1 l:1,-; B e:3 l:3,-; C e:3 l:3,-", "A:11 B:11 C:11"},
        Case{"PropertyOnAVariableStartsAtItsWriters", "", "", "v", {"A: 0>1/w:v 1>2"}, "v",
             true, "A e:1,- l:1,-,-", "A:111"},
        Case{"ClockResetIsNoWriteByDefault", "", "", "x", {"A: 0>1/G:x", "B: 0>1/w:x"}, "A.1",
             true, "A e:1 l:1,-; B e:- l:-,-", "A:11 B:11"},
        Case{"ClockResetIsAWriteWhenClocksCount", "KORVEN_DIST_CLOCKS=", "", "x",
             {"A: 0>1/G:x", "B: 0>1/w:x"}, "A.1", true, "A e:1 l:1,-; B e:3 l:3,-",
             "A:11 B:11"},
        Case{"ProcessCostWeighsLocationsAndEdges",
             "KORVEN_DIST_PROC=2 KORVEN_DIST_PROCL=10 KORVEN_DIST_PROCE=100", "", "v",
             {"A: 0>1/g:v", "B: 0>1/w:v"}, "A.1", true, "A e:1 l:1,-; B e:245 l:245,-",
             "A:11 B:11"},
        Case{"EdgeWeightWithoutDigitsIsZero", "KORVEN_DIST_EDGE=abc", "", "", {"A: 0>1 1>2"},
             "A.2", true, "A e:1,1 l:1,1,-", "A:111"},
        // A negative weight makes the sum smaller than its first operand, a
        // huge one makes it wrap: both stop one below no distance.
        Case{"NegativeWeightSaturates", "KORVEN_DIST_EDGE=-1", "", "", {"A: 0>1 1>2 2>3"},
             "A.3", true, "A e:2147483646,2147483646,1 l:2147483646,2147483646,1,-",
             "A:1111"},
        Case{"WrappingSumSaturates", "KORVEN_DIST_EDGE=2147483647", "", "", {"A: 0>1 1>2 2>3"},
             "A.3", true, "A e:2147483646,2147483646,1 l:2147483646,2147483646,1,-",
             "A:1111"},
        // 2^30 times four locations wraps to nothing.
        Case{"ProductsWrapAt32Bits", "KORVEN_DIST_PROCL=1073741824", "", "v",
             {"A: 0>1/g:v L4", "B: 0>1/w:v L4"}, "A.1", true,
             "A e:1 l:1,-,-,-; B e:3 l:3,-,-,-", "A:1100 B:1100"},
        Case{"DeadlockAloneGivesNoGuidance", "", "", "", {"A: 0>1"}, "deadlock", false,
             "A e:- l:-,-", "A:11"},
        Case{"UnwrittenVariableAndDeadlockGiveNoGuidance", "", "", "v", {"A: 0>1/g:v"},
             "v deadlock", false, "A e:- l:-,-", "A:11"},
        Case{"PropertyReadingNothingGuidesWithoutDistances", "", "", "", {"A: 0>1"}, "", true,
             "A e:- l:-,-", "A:11"},
        Case{"LocationWithoutIncomingEdgesStillGuides", "", "", "", {"A: 0>1"},
             "A.0 deadlock", true, "A e:- l:-,-", "A:11"}),
    korven_test::namedBy(&Case::name));

// The negated predicate has to refuse guidance just as the plain one does. The property reads no
// variables, so there is nothing else to start from.
TEST(DistanceAnalysis, NotDeadlockCountsAsADeadlockTest)
{
    DistanceSettings settings;
    Model model("", "", {"A: 0>1"});
    DistanceAnalysis analysis(model.system.get(), settings.weights());
    ExpressionRef property(new Property({}, Property::NotDeadlock, model.system));
    EXPECT_FALSE(analysis.computeDistances(property.get()));
}

TEST(DistanceAnalysis, ScannerSeesOnlyDeadlockTests)
{
    const struct
    {
        Property::Test test;
        bool found;
    } rows[] = {{Property::None, false}, {Property::Deadlock, true}, {Property::NotDeadlock, true}};
    for (const auto& row : rows) {
        Model model("", "", {"A: 0>1"});
        // Each row gets a fresh scanner, which must report nothing until it has visited the
        // property.
        DeadlockScanner scanner;
        EXPECT_FALSE(scanner.hasDeadlock());
        Property property({}, row.test, model.system);
        // Property hands the scanner on to its deadlock predicate, if it has one, and adds nothing
        // of its own, so a hit can come only from that predicate or its negation.
        property.accept(scanner);
        EXPECT_EQ(row.found, scanner.hasDeadlock()) << row.test;
    }
}

// A new computation starts from scratch rather than from the distances a
// property before it left.
TEST(DistanceAnalysis, SecondPropertyOverwritesTheDistances)
{
    DistanceSettings settings;
    Model model("", "", {"A: 0>1 1>2"});
    // Built before reads() adds the variables for A.1 and A.2, so computeDistances() has to cope
    // with variables that joined the system after the analysis was made.
    DistanceAnalysis analysis(model.system.get(), settings.weights());
    ExpressionRef near(new Property(model.reads("A.1"), Property::None));
    ExpressionRef far(new Property(model.reads("A.2"), Property::None));
    // This run leaves 4 and 1 on the two edges. With A.1 as the target the first edge becomes 1,
    // and the second no longer leads there, so its old 1 has to be cleared to none.
    analysis.computeDistances(far.get());
    analysis.computeDistances(near.get());
    EXPECT_EQ("A e:1,- l:1,-,-", model.distances());
}

TEST(DistanceAnalysis, LongChainNeedsNoDeepRecursion)
{
    DistanceSettings settings;
    const int32_t n = 20000;
    std::string line = "A:";
    for (int32_t i = 0; i < n; ++i)
        line += " " + std::to_string(i) + ">" + std::to_string(i + 1);
    Model model("", "", {line});
    // Building the analysis and computing the distances both happen on the small stack, where a
    // walk that nested one call per edge could run out of room. The model is built outside, so its
    // own construction is not under test.
    testing_support::onSmallStack([&] {
        DistanceAnalysis analysis(model.system.get(), settings.weights());
        ExpressionRef property(new Property(model.reads("A." + std::to_string(n)), Property::None));
        // ASSERT_TRUE leaves only the lambda, so the checks below run even after a failure here.
        ASSERT_TRUE(analysis.computeDistances(property.get()));
    });
    // Edge i lies n - 1 - i steps before the edge into the target and gets 1 + 3 * (n - 1 - i),
    // which is 59998 for edge 0 and 4 for edge n - 2.
    EXPECT_EQ(1 + 3 * (n - 1), model.edge("A", 0)->getDistance());
    EXPECT_EQ(4, model.edge("A", n - 2)->getDistance());
    // The far end must be flagged as reached, which shows that the reachability pass followed the
    // whole chain.
    EXPECT_TRUE(model.system->getProcess(0)->getLocation(n)->getDistanceMark());
}

// An index no variable has, a null property and a null system are each refused with Bug. Returning
// false would not do, because that is the regular answer for a property that cannot guide the
// search.
TEST(DistanceAnalysis, FaultyModelIsABug)
{
    DistanceSettings settings;
    Model model("", "", {"A: 0>1"});
    DistanceAnalysis analysis(model.system.get(), settings.weights());
    ExpressionRef property(new Property({9999}, Property::None));
    EXPECT_THROW(analysis.computeDistances(property.get()), Bug);
    EXPECT_THROW(analysis.computeDistances(nullptr), Bug);
    EXPECT_THROW(DistanceAnalysis{nullptr}, Bug);
}

// The process environment is not touched: DistanceSettings parses its string, and the analysis
// must report the weights it was handed. The first block pins the defaults on which the distances
// in the table above rest.
TEST(DistanceAnalysis, WeightsComeFromTheEnvironment)
{
    {
        DistanceSettings settings;
        Model model("", "", {"A: 0>1"});
        DistanceAnalysis analysis(model.system.get(), settings.weights());
        EXPECT_EQ(3, analysis.getEdgeWeight());
        EXPECT_EQ(1, analysis.getProcessWeight());
        EXPECT_EQ(0, analysis.getLocationWeight());
        EXPECT_EQ(0, analysis.getEdgeCountWeight());
        EXPECT_FALSE(analysis.analysesClocks());
    }
    // Naming the clocks setting turns it on whatever its value, so 0 still gives true below. The
    // negative process weight is kept as given; only sums are limited, not weights.
    DistanceSettings settings("KORVEN_DIST_EDGE=7 KORVEN_DIST_PROC=-2 KORVEN_DIST_PROCL=5 "
                                    "KORVEN_DIST_PROCE=6 KORVEN_DIST_CLOCKS=0");
    Model model("", "", {"A: 0>1"});
    DistanceAnalysis analysis(model.system.get(), settings.weights());
    EXPECT_EQ(7, analysis.getEdgeWeight());
    EXPECT_EQ(-2, analysis.getProcessWeight());
    EXPECT_EQ(5, analysis.getLocationWeight());
    EXPECT_EQ(6, analysis.getEdgeCountWeight());
    EXPECT_TRUE(analysis.analysesClocks());
}

// The sum is taken in 32 bits with wrap-around, and a result that is below x or equals 2147483647
// becomes 2147483646, the largest finite distance. The operands are not interchangeable, since x
// is the distance so far: {5, -1} saturates although 4 would fit, while {-5, 3} stays -2 because
// that is above -5.
TEST(DistanceAnalysis, SaturatedAddition)
{
    const struct
    {
        int32_t x, y, sum;
    } rows[] = {
        {1, 3, 4},
        {2147483647, -5, 2147483647},         // no distance stays so
        {2147483646, 0, 2147483646},
        {2147483640, 7, 2147483646},          // reaches INF
        {2147483640, 100, 2147483646},        // wraps
        {5, -1, 2147483646},                  // falls below x
        {-5, 3, -2},
        {-2147483647, -2147483647, 2},        // wraps upwards, as 32 bits do
        {0, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.sum, DistanceAnalysis::add(row.x, row.y)) << row.x << " + " << row.y;
}

// P reads v (written by Q) and sends on c, which Q receives; P writes w,
// which A reads. A to E never reach the target and are only named.
TEST(DistanceGraph, SummarisesTheRelevantProcesses)
{
    DistanceSettings settings;
    // The numbers in the output follow from these strings. The reference clock is variable 0, then
    // x is 1, v is 2 and w is 3, and c is channel 1, hence var2, var3 and chan1. The clock x and
    // channel b take no part in the distances and get no node.
    Model model("c *b", "x v w",
                {"P: 0>1/g:v/!1 1>2/w:w 1>3", "Q: 0>1/?1/w:v", "A: 0>1/r:w", "B: 0>1/!2",
                 "C: 0>1", "D: 0>1", "E: 0>1/G:x"});
    DistanceAnalysis analysis(model.system.get(), settings.weights());
    // From P.2 the edge 1>2 gets 1 and 0>1 gets 4, while 1>3 gets no distance, so P's range is
    // [1:inf]. Q's edge would be 6 as a writer of v but is 5 as the receiver on c; the smaller
    // value stays and gives [5:5].
    ExpressionRef property(new Property(model.reads("P.2"), Property::None));
    ASSERT_TRUE(analysis.computeDistances(property.get()));
    std::ostringstream os;
    analysis.writeGraph(os);
    // The whole text is compared, so spacing, order and spelling must match what writeGraph()
    // prints. The \n inside the labels is a backslash and an n, as the raw string leaves the DOT
    // escape alone.
    EXPECT_EQ(R"(digraph distances {
  params[shape=box,label="Edge distance       = 3\nProcess distance   = 1\nProcess L distance = 0\nProcess E distance = 0\nAnalysing clocks   : 0\nIrrelevant processes:\nA, B, C,\nD, E."];
  subgraph cluste_procs {
    node [shape=ellipse,style=filled];
    proc0[label="P\n(L=4,E=3)\n[1:inf]"];
    proc1[label="Q\n(L=2,E=1)\n[5:5]"];
  }
  subgraph cluste_vars {
    node [shape=rectangle,color=blue];
    var2[label="v"];
    var3[label="w"];
  }
  subgraph cluste_chans {
    node [shape=diamond,color=red];
    chan1[label="c"];
  }
  edge[style=bold,color=blue,weight=100];
    proc0 -> var3;
    proc0 -> chan1;
  edge [style=solid,color=darkgreen,weight=1];
    var2 -> proc0;
  edge[style=bold,color=blue,weight=100];
    proc1 -> var2;
  edge [style=solid,color=darkgreen,weight=1];
    chan1 -> proc1;
}
)",
              os.str());
}

// Names after the first are separated by a comma and a blank, and every
// third further name starts a new line instead.
TEST(DistanceGraph, BreaksTheListOfIrrelevantProcesses)
{
    // With eight processes D and G are the third and sixth further names, so each of them opens a
    // new line. The doubled backslash yields the two characters that the DOT label contains.
    const struct
    {
        int32_t count;
        const char* list;
    } rows[] = {{1, "A."},
                {3, "A, B, C."},
                {4, "A, B, C,\\nD."},
                {8, "A, B, C,\\nD, E, F,\\nG, H."}};
    for (const auto& row : rows) {
        DistanceSettings settings("KORVEN_DIST_CLOCKS=");
        std::vector<std::string> lines;
        for (int32_t p = 0; p < row.count; ++p)
            lines.push_back(std::string(1, char('A' + p)) + ": 0>1");
        Model model("", "", lines);
        DistanceAnalysis analysis(model.system.get(), settings.weights());
        // A property that reads nothing gives no process a distance, so all of them land in the
        // list.
        ExpressionRef property(new Property({}, Property::None));
        analysis.computeDistances(property.get());
        std::ostringstream os;
        analysis.writeGraph(os);
        // The fragment runs up to the closing bracket, so a stray separator after the last name
        // would be noticed.
        const std::string expected = std::string("  params[shape=box,label=\"Edge distance       = 3"
                                                 "\\nProcess distance   = 1"
                                                 "\\nProcess L distance = 0"
                                                 "\\nProcess E distance = 0"
                                                 "\\nAnalysing clocks   : 1"
                                                 "\\nIrrelevant processes:\\n") +
                                     row.list + "\"];\n";
        EXPECT_NE(std::string::npos, os.str().find(expected)) << os.str();
    }
}

// The only process has a distance, so the label ends after the clocks line without a heading for
// the list. The groups for variables and channels and both edge styles are still written, though
// nothing fills them.
TEST(DistanceGraph, NoIrrelevantProcessNoList)
{
    DistanceSettings settings;
    Model model("", "", {"A: 0>1"});
    DistanceAnalysis analysis(model.system.get(), settings.weights());
    ExpressionRef property(new Property(model.reads("A.1"), Property::None));
    analysis.computeDistances(property.get());
    std::ostringstream os;
    analysis.writeGraph(os);
    EXPECT_EQ(R"(digraph distances {
  params[shape=box,label="Edge distance       = 3\nProcess distance   = 1\nProcess L distance = 0\nProcess E distance = 0\nAnalysing clocks   : 0"];
  subgraph cluste_procs {
    node [shape=ellipse,style=filled];
    proc0[label="A\n(L=2,E=1)\n[1:1]"];
  }
  subgraph cluste_vars {
    node [shape=rectangle,color=blue];
  }
  subgraph cluste_chans {
    node [shape=diamond,color=red];
  }
  edge[style=bold,color=blue,weight=100];
  edge [style=solid,color=darkgreen,weight=1];
}
)",
              os.str());
}

} // namespace
