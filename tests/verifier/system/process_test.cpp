/*
 * Tests what the analysis of a process derives from its edges and labels: loop entries, channel
 * sets, urgent edges, clock bounds, active clocks, read sets and edge lists. A test registers
 * clocks, variables or channels, labels the locations and edges, calls finish() and then runs the
 * analysis, whose results it reads back from the locations and the process. finish() has to come
 * first, because the builder only collects edges until then. The channel-merging tests at the end
 * need no analysis and work on bare processes with a channel table.
 */
#include "verifier/system/process.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <utility>
#include <vector>

#include "model_builder.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/variable.h"

namespace {

using testing_support::LabelExpression;
using testing_support::ProcessBuilder;

struct LoopCase
{
    std::string name;
    int32_t locations;
    std::vector<std::pair<int32_t, int32_t>> edges;
    // Indexed by location, so it needs one entry for each of the `locations`.
    std::vector<bool> entries;
};

class LoopEntries : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P(LoopEntries, AreTheTargetsOfBackEdgesFromTheInitialLocation)
{
    const LoopCase& c = GetParam();
    ProcessBuilder model(c.locations);
    for (auto [source, target] : c.edges)
        model.edge(source, target);
    model.finish();
    model.system->analyseProcesses();
    for (int32_t t = 0; t < c.locations; ++t)
        EXPECT_EQ(model.locations[std::size_t(t)]->isLoopEntry(), c.entries[std::size_t(t)]) << t;
}

// TwoCycle: the search goes from 0 to 1, and the edge 1 to 0 closes on a location still on the
// path, so only 0 is an entry. In the diamond, location 3 is reached twice but is no longer on the
// path the second time, so having been visited before is not enough. A cycle that location 0
// cannot reach yields no entry.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LoopEntries,
    ::testing::Values(LoopCase{"SelfLoopOnInitial", 1, {{0, 0}}, {true}},
                      LoopCase{"TwoCycle", 2, {{0, 1}, {1, 0}}, {true, false}},
                      LoopCase{"UnreachableCycle", 3, {{1, 2}, {2, 1}}, {false, false, false}},
                      LoopCase{"CycleBehindAPath", 3, {{0, 1}, {1, 2}, {2, 1}}, {false, true, false}},
                      LoopCase{"DiamondWithoutCycle", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}},
                               {false, false, false, false}},
                      LoopCase{"NoEdges", 2, {}, {false, false}}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST(ProcessAnalysis, LongChainsDoNotExhaustTheStack)
{
    // A small stack stands in for a model many times larger: one frame per
    // location of a chain would not fit in it.
    const int32_t n = 10000;
    ProcessBuilder model(n);
    for (int32_t t = 0; t + 1 < n; ++t)
        model.edge(t, t + 1);
    // Closes the chain at its far end, so the first location becomes a loop entry only if the
    // search gets through all n locations.
    model.edge(n - 1, 0);
    model.finish();
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // 262144 bytes for 10000 locations is about 26 bytes each, less than a recursive call would
    // need.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    // Captures nothing, so it converts to the plain function pointer that pthread_create takes;
    // the system travels through the void pointer instead.
    const auto run = [](void* system) -> void* {
        static_cast<System*>(system)->analyseProcesses();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, model.system.get()), 0);
    // The join must precede the checks below, which read what the thread wrote, and keeps the
    // model alive while the thread uses it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(model.locations.front()->isLoopEntry());
    EXPECT_FALSE(model.locations.back()->isLoopEntry());
}

// Channels: 1 urgent binary, 2 urgent broadcast, 3 broadcast, 4 binary.
struct SyncCase
{
    std::string name;
    // The sign gives the direction: k sends on channel k and -k receives on it.
    ChannelValues values;
    bool handshake;
    bool broadcast;
    // Bit indices k - 1 expected in the location's sets.
    std::vector<int32_t> syncReceivers, syncSenders, urgentReceivers, urgentSenders;
};

class Synchronisation : public ::testing::TestWithParam<SyncCase>
{
};

// Lists the set bits in ascending order as 32 * word + bit, so {0b1001} gives {0, 3}. Expected
// lists must be ascending too.
std::vector<int32_t> bitsOf(const std::vector<uint32_t>& words)
{
    std::vector<int32_t> bits;
    for (std::size_t w = 0; w < words.size(); ++w)
        for (int32_t b = 0; b < 32; ++b)
            if (words[w] >> b & 1u)
                bits.push_back(int32_t(w * 32) + b);
    return bits;
}

TEST_P(Synchronisation, FillsChannelSetsAndUrgentEdges)
{
    const SyncCase& c = GetParam();
    ProcessBuilder model(2);
    // Channels are numbered from 1 in the order they are added, so these four calls must keep the
    // order that the cases rely on.
    model.system->getChannels().add(true, false, "u");
    model.system->getChannels().add(true, true, "ub");
    model.system->getChannels().add(false, true, "b");
    model.system->getChannels().add(false, false, "c");
    Edge& edge = model.edge(0, 1, c.values);
    model.finish();
    model.system->analyseProcesses();
    const Location& source = *model.locations[0];
    EXPECT_EQ(source.getUrgentHandshakeEdges().size(), c.handshake ? 1u : 0u);
    EXPECT_EQ(source.getUrgentBroadcastEdges().size(), c.broadcast ? 1u : 0u);
    if (c.handshake) {
        EXPECT_EQ(source.getUrgentHandshakeEdges()[0].get(), &edge);
    }
    EXPECT_EQ(bitsOf(source.getSyncChannels().getReceivers()), c.syncReceivers);
    EXPECT_EQ(bitsOf(source.getSyncChannels().getSenders()), c.syncSenders);
    EXPECT_EQ(bitsOf(source.getUrgentChannels().getReceivers()), c.urgentReceivers);
    EXPECT_EQ(bitsOf(source.getUrgentChannels().getSenders()), c.urgentSenders);
    // The edge counts for its source alone; the target has no outgoing edge and so offers no
    // synchronisation.
    EXPECT_FALSE(model.locations[1]->getSyncChannels().any());
}

// Broadcast channels stay out of all four sets, and only the sending side of an urgent one lists
// its edge. ReceivePlainOrUrgent carries two values: both reach the sync receivers as bits 3 and
// 0, only channel 1 reaches the urgent ones, and that single urgent value is enough to list the
// edge, once.
INSTANTIATE_TEST_SUITE_P(
    Channels, Synchronisation,
    ::testing::Values(SyncCase{"SendUrgent", {1}, true, false, {}, {0}, {}, {0}},
                      SyncCase{"ReceiveUrgent", {-1}, true, false, {0}, {}, {0}, {}},
                      SyncCase{"SendUrgentBroadcast", {2}, false, true, {}, {}, {}, {}},
                      SyncCase{"ReceiveUrgentBroadcast", {-2}, false, false, {}, {}, {}, {}},
                      SyncCase{"ReceiveBroadcast", {-3}, false, false, {}, {}, {}, {}},
                      SyncCase{"SendPlain", {4}, false, false, {}, {3}, {}, {}},
                      SyncCase{"ReceivePlainOrUrgent", {-4, -1}, true, false, {0, 3}, {}, {0}, {}},
                      SyncCase{"None", {}, false, false, {}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return info.param.name; });

// The clock constraint x_i - x_j below the encoded bound.
ExpressionRef constraint(uint32_t i, uint32_t j, int32_t bound)
{
    return new SimpleConstraintExpr(dbm::difference_t{i, j, bound});
}

// A clock missing from the map counts as having no bound, so tests need not tell the two apart.
int32_t boundOf(const ExtrapolationInfo::BoundMap& bounds, int32_t clock)
{
    const auto it = bounds.find(clock);
    return it == bounds.end() ? ExtrapolationInfo::noBound : it->second;
}

TEST(ProcessAnalysis, CollectsTheBoundsOfInvariantsAndGuards)
{
    ProcessBuilder model(2);
    const int32_t x = model.system->addClock("x")->getClockIndex();
    const int32_t y = model.system->addClock("y")->getClockIndex();
    model.locations[0]->setInvariant(constraint(uint32_t(x), 0, 10), "x < 5");
    Edge& edge = model.edge(0, 1);
    // y > 3 is written as 0 - y < -3, hence the swapped clocks and the bound -6. It gives y the
    // lower bound 3 and no upper bound.
    edge.setGuard(new LabelExpression(1), constraint(0, uint32_t(y), -6), "y > 3");

    // Gathers by hand what the analysis should find for location 0: its own invariant and the
    // guard of its outgoing edge. Location 1 has no bounds to pass back, so the two results must
    // be equal.
    ExtrapolationInfo visited;
    model.locations[0]->accept(visited);
    EXPECT_EQ(boundOf(visited.getUpperBounds(), x), 5);
    EXPECT_EQ(boundOf(visited.getLowerBounds(), y), ExtrapolationInfo::noBound);
    edge.accept(visited);
    EXPECT_EQ(boundOf(visited.getLowerBounds(), y), 3);
    EXPECT_EQ(boundOf(visited.getUpperBounds(), y), ExtrapolationInfo::noBound);

    model.finish();
    model.system->analyseProcesses();
    EXPECT_EQ(model.locations[0]->getExtrapolationInfo(), visited);
    EXPECT_EQ(model.locations[1]->getExtrapolationInfo(), ExtrapolationInfo());
    EXPECT_TRUE(model.locations[0]->isActiveClock(x));
    EXPECT_TRUE(model.locations[0]->isActiveClock(y));
    // Clock 0 stays active even where nothing is bounded, unlike x.
    EXPECT_TRUE(model.locations[1]->isActiveClock(0));
    EXPECT_FALSE(model.locations[1]->isActiveClock(x));
}

struct CopyCase
{
    std::string name;
    bool clockCopies;
    int32_t boundOfYAtSource;
};

class ClockCopy : public ::testing::TestWithParam<CopyCase>
{
};

// Location b bounds x by 5 and the edge overwrites x, so x has no bound at a in either case. With
// the flag set, the bound moves to y, whose value x receives; without it, y gets none.
TEST_P(ClockCopy, CarriesTheWrittenClocksBoundToTheReadClockOnlyWhenFlagged)
{
    ProcessBuilder model(2);
    ClockVariable* x = model.system->addClock("x");
    ClockVariable* y = model.system->addClock("y");
    model.system->setClockCopies(GetParam().clockCopies);
    // b: x <= 5; a -> b does x := y.
    model.locations[1]->setInvariant(constraint(1, 0, 11), "x <= 5");
    Edge& edge = model.edge(0, 1);
    // Read and write sets hold variable indices, whereas the bound maps are keyed by clock index.
    edge.setAssignment(new LabelExpression(0, {y->getIndex()}, {x->getIndex()}), "x := y");
    model.finish();
    model.system->analyseProcesses();
    const ExtrapolationInfo& atA = model.locations[0]->getExtrapolationInfo();
    EXPECT_EQ(boundOf(atA.getUpperBounds(), x->getClockIndex()), ExtrapolationInfo::noBound);
    EXPECT_EQ(boundOf(atA.getUpperBounds(), y->getClockIndex()), GetParam().boundOfYAtSource);
    // x and y are clocks 1 and 2, so bits 1 and 2 are set: clocks read and clocks written both
    // count, whatever the flag says.
    EXPECT_EQ(model.edges[0]->getClockUse(), std::vector<uint32_t>{0b110});
}

INSTANTIATE_TEST_SUITE_P(Flag, ClockCopy,
                         ::testing::Values(CopyCase{"Clear", false, ExtrapolationInfo::noBound},
                                           CopyCase{"Set", true, 5}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             return info.param.name;
                         });

TEST(ProcessAnalysis, PropagatesBoundsBackwardsExceptOverResets)
{
    // a -> b -> c with c: x <= 4 && y <= 7, and b -> c resets y.
    ProcessBuilder model(3);
    ClockVariable* x = model.system->addClock("x");
    ClockVariable* y = model.system->addClock("y");
    // The encoded bounds are 2 * 4 + 1 = 9 for x and 2 * 7 + 1 = 15 for y.
    model.locations[2]->setInvariant(makeConjunction(constraint(1, 0, 9), constraint(2, 0, 15)),
                                     "x <= 4 && y <= 7");
    model.edge(0, 1);
    model.edge(1, 2).setAssignment(new LabelExpression(0, {}, {y->getIndex()}), "y := 0");
    model.finish();
    model.system->analyseProcesses();
    // The bound of x passes back through both edges. That of y stops at the reset from b to c, so
    // neither b nor a sees it, and y is inactive there because its value is replaced before any
    // test of it.
    for (int32_t t : {0, 1}) {
        const ExtrapolationInfo& info = model.locations[std::size_t(t)]->getExtrapolationInfo();
        EXPECT_EQ(boundOf(info.getUpperBounds(), x->getClockIndex()), 4) << t;
        EXPECT_EQ(boundOf(info.getUpperBounds(), y->getClockIndex()), ExtrapolationInfo::noBound) << t;
        EXPECT_FALSE(model.locations[std::size_t(t)]->isActiveClock(y->getClockIndex())) << t;
    }
    EXPECT_EQ(boundOf(model.locations[2]->getExtrapolationInfo().getUpperBounds(),
                      y->getClockIndex()),
              7);
}

TEST(ProcessAnalysis, ReadSetsHoldWhatMayBeReadBeforeBeingWritten)
{
    // a -> b reads u and writes v; b's invariant reads v and w; b -> b reads z.
    ProcessBuilder model(2);
    const int32_t u = model.system->addStateVariable("u", 0, 1, 0)->getIndex();
    const int32_t v = model.system->addStateVariable("v", 0, 1, 0)->getIndex();
    const int32_t w = model.system->addStateVariable("w", 0, 1, 0)->getIndex();
    const int32_t z = model.system->addStateVariable("z", 0, 1, 0)->getIndex();
    model.locations[1]->setInvariant(new LabelExpression(1, {v, w}), "");
    model.edge(0, 1).setAssignment(new LabelExpression(0, {u}, {v}), "v := u");
    model.edge(1, 1).setGuard(new LabelExpression(1, {z}), new LabelExpression(1), "z");
    model.finish();
    model.system->analyseProcesses();
    EXPECT_EQ(model.locations[1]->getReadSet(), VariableSet({v, w, z}));
    // From b's {v, w, z} the edge removes v, which it writes first, and adds u, which it reads.
    EXPECT_EQ(model.locations[0]->getReadSet(), VariableSet({u, w, z}));
}

TEST(ProcessAnalysis, ListsEdgesByLocationAndOwnsThem)
{
    ProcessBuilder model(3);
    // These references stay valid as more edges are added, since the builder's vector holds
    // pointers to the edges and not the edges themselves.
    Edge& ab = model.edge(0, 1);
    Edge& ac = model.edge(0, 2);
    Edge& cb = model.edge(2, 1);
    model.finish();
    model.system->analyseProcesses();
    const Process& p = *model.process;
    ASSERT_EQ(p.getOutgoingEdges(0).size(), 2u);
    // Comparing addresses shows that the lists hold the builder's own edges, in the order they
    // were added, and not copies.
    EXPECT_EQ(p.getOutgoingEdges(0)[0].get(), &ab);
    EXPECT_EQ(p.getOutgoingEdges(0)[1].get(), &ac);
    EXPECT_TRUE(p.getOutgoingEdges(1).empty());
    ASSERT_EQ(p.getIncomingEdges(1).size(), 2u);
    EXPECT_EQ(p.getIncomingEdges(1)[1].get(), &cb);
    EXPECT_EQ(ab.getProcess(), model.process.get());
    EXPECT_TRUE(p.isAnalysed());
}

TEST(ProcessAnalysis, ASecondRunChangesNothing)
{
    ProcessBuilder model(2);
    model.system->getChannels().add(true, false, "u");
    model.edge(0, 1, {1});
    model.edge(1, 0);
    model.finish();
    model.system->analyseProcesses();
    model.system->analyseProcesses();
    model.process->analyse(*model.system, true, {});
    EXPECT_EQ(model.process->getOutgoingEdges(0).size(), 1u);
    EXPECT_EQ(model.process->getIncomingEdges(0).size(), 1u);
    EXPECT_EQ(model.locations[0]->getUrgentHandshakeEdges().size(), 1u);
    // A run that filed the edge again would raise this count, even through a list whose size is
    // not checked above, such as location 1's incoming edges.
    EXPECT_EQ(model.edges[0]->references(), 5);
}

TEST(ProcessAnalysis, AcceptsLocationsThenEdgesThenItself)
{
    ProcessBuilder model(2);
    model.edge(1, 0);
    model.finish();
    struct Trail : ModelVisitor
    {
        void visitProcess(Process&) override { text += "P"; }
        void visitLocation(Location& l) override { text += l.getName(); }
        void visitEdge(Edge& e) override { text += "E" + e.getSource()->getName(); }
        std::string text;
    } trail;
    model.process->accept(trail);
    // Reads as L0, L1, then E with its source L1, then P. The edge starts at L1 so that its entry
    // cannot be mistaken for one from the first location.
    EXPECT_EQ(trail.text, "L0L1EL1P");
}

class IOChannels : public ::testing::Test
{
protected:
    IOChannels() : p(new Process(0, "P")), q(new Process(0, "Q"))
    {
        for (const char* name : {"a", "b", "c"})
            channels.add(false, false, name);
    }

    ChannelTable channels;
    ProcessRef p;
    ProcessRef q;
    // One word suffices for channels 1 to 3. Here channel k is bit k, not bit k - 1 as in the sets
    // of a location.
    uint32_t inputs[1] = {0};
    uint32_t outputs[1] = {0};
};

// An empty result means no clash. q shares both outputs with p and entered channel 3 first, yet
// the name returned is that of channel 2, the lower number.
TEST_F(IOChannels, AccumulationNamesAChannelTwoProcessesOutputOn)
{
    p->addInputChannel(1);
    p->addOutputChannel(2);
    p->addOutputChannel(3);
    q->addOutputChannel(3);
    q->addOutputChannel(2);
    EXPECT_EQ(p->mergeIOChannels(channels, true, inputs, outputs), "");
    EXPECT_EQ(inputs[0], 0b10u);
    EXPECT_EQ(outputs[0], 0b1100u);
    EXPECT_EQ(q->mergeIOChannels(channels, true, inputs, outputs), "b");
}

TEST_F(IOChannels, WithoutAccumulationCopiesOrClears)
{
    // Stale bits that a merge without accumulation must not leave behind: the inputs are
    // overwritten with q's set, bit 3, and the outputs, for which q has no set, are cleared.
    inputs[0] = outputs[0] = 0xff;
    q->addCspChannel(1);
    q->addInputChannel(3);
    EXPECT_EQ(q->mergeIOChannels(channels, false, inputs, outputs), "");
    EXPECT_EQ(inputs[0], 0b1000u);
    EXPECT_EQ(outputs[0], 0u);
    EXPECT_EQ(q->getCspChannels(), std::vector<uint32_t>{0b10u});
    EXPECT_TRUE(p->getInputChannels().empty());
}

TEST_F(IOChannels, AChannelEnteredAfterTheSetWasMadeStillFits)
{
    p->addInputChannel(1);
    // The set was made while the table ended at channel 3. Channel 40 falls in the second word, at
    // bit 40 - 32 = 8, so the set has to grow.
    for (int32_t c = 4; c <= 40; ++c)
        channels.add(false, false, "late");
    p->addInputChannel(40);
    const std::vector<uint32_t>& set = p->getInputChannels();
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[1], 1u << 8);
    // The fixture's arrays have one word each, too few for channel 40, so this test brings its
    // own.
    uint32_t in[2] = {0, 0};
    uint32_t out[2] = {0, 0};
    EXPECT_EQ(p->mergeIOChannels(channels, false, in, out), "");
    EXPECT_EQ(in[0], 0b10u);
    EXPECT_EQ(in[1], 1u << 8);
}

} // namespace
