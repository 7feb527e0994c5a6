/*
 * Pins the exact text that a System writes for states, variable descriptions, coverage, its model
 * and its channel table. The tests build a small model in memory, print into a string stream and
 * mostly compare whole strings, so a changed blank or newline fails them. Coverage and model texts
 * depend on state set up beforehand, which is why resetCoverage or analyseProcesses runs before
 * the printing.
 */
#include "verifier/system/system.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model_builder.h"
#include "verifier/system/channel.h"

namespace {

using testing_support::LabelExpression;
using testing_support::ProcessBuilder;
using testing_support::TestState;

// Processes P and Q in locations A and B, variables x and y.
class TwoProcesses : public ::testing::Test
{
protected:
    TwoProcesses() : system(new System)
    {
        system->addClock("t(0)");
        system->setNumberOfLocations(2);
        const char* names[] = {"P", "Q"};
        const char* locations[] = {"A", "B"};
        for (int32_t p = 0; p < 2; ++p) {
            ProcessRef process(new Process(1, names[p]));
            Location* l = appendLocation(system->getLocationTable(), p, 0, locations[p], false,
                                         false);
            process->setLocation(0, l);
            process->setInitialLocation(l);
            system->addProcess(process);
        }
    }

    // Puts each process into its only location; the tests call it before printing, since the
    // location list comes from the state.
    void enter(TestState& state)
    {
        for (int32_t p = 0; p < 2; ++p)
            state.setLocation(p, system->getProcess(p)->getLocation(0));
    }

    base::ObjectRef<System> system;
};

TEST_F(TwoProcesses, StateTextListsLocationsThenVariables)
{
    Variable* x = system->addStateVariable("x", 0, 5, 0);
    Variable* y = system->addStateVariable("y", -5, 5, 0);
    TestState state(system.get());
    enter(state);
    x->setValue(&state, 1);
    y->setValue(&state, 2);

    std::ostringstream os;
    system->printState(state, os, nullptr);
    // Each value is followed by a blank, the last one too, so the line ends in a blank and a
    // newline.
    EXPECT_EQ(os.str(), "( P.A Q.B ) x=1 y=2 \n");

    std::ostringstream viaState;
    state.print(viaState);
    EXPECT_EQ(viaState.str(), os.str());

    // A mask holds one byte per process: {0, 1} drops P and keeps Q, and {0, 0} leaves just the
    // brackets.
    const char none[] = {0, 0};
    const char second[] = {0, 1};
    std::ostringstream masked;
    state.printLocations(masked, none);
    masked << "|";
    state.printLocations(masked, second);
    masked << "|";
    y->setValue(&state, -3);
    state.printVariables(masked);
    EXPECT_EQ(masked.str(), "( )|( Q.B )|x=1 y=-3 ");
}

TEST_F(TwoProcesses, StateWithoutVariablesPrintsLocationsBlankAndNewline)
{
    TestState state(system.get());
    enter(state);
    std::ostringstream os;
    system->printState(state, os, nullptr);
    EXPECT_EQ(os.str(), "( P.A Q.B ) \n");
}

TEST_F(TwoProcesses, VariableDescriptionsOnePerLine)
{
    system->addStateVariable("x", -3, 10, 2);
    std::ostringstream os;
    system->printVariableDescriptions(os);
    std::ostringstream expected;
    for (int32_t i = 0; i < system->getVariableCount(); ++i) {
        system->getVariable(i)->describe(expected);
        expected << "\n";
    }
    EXPECT_EQ(os.str(), expected.str());
    // The comparison above only proves one describe() text per line; this search ties the text to
    // the arguments -3, 10 and 2.
    EXPECT_NE(os.str().find(":var:-3:10:2:"), std::string::npos);
}

TEST(SystemText, CoverageAfterResetIsZeroAndCounted)
{
    ProcessBuilder b(2);
    b.edge(0, 1);
    b.finish();
    b.system->analyseProcesses();
    // Nonzero values go in first, so that the zeros expected below show the effect of
    // resetCoverage.
    b.locations[0]->setEntryCount(4);
    b.locations[1]->setTimeSpent(2.5);
    b.edges[0]->setVisitCount(7);
    b.system->resetCoverage();

    std::ostringstream os;
    b.system->printCoverage(os);
    EXPECT_EQ(os.str(), "\nEntered locations:\nP.L0 => 0\nP.L1 => 0\n"
                        "\nTime spent in locations:\nP.L0 => 0\nP.L1 => 0\n"
                        "\nVisited edges: \nP.L0->P.L1 { , tau,  } => 0\n");

    TestState state(b.system.get());
    state.setLocation(0, b.locations[1]);
    // L1 is the current location, so two calls raise its count from 0 to 2 while L0 stays at 0.
    state.countEnteredLocations();
    state.countEnteredLocations();
    EXPECT_EQ(b.locations[1]->getEntryCount(), 2);
    EXPECT_EQ(b.locations[0]->getEntryCount(), 0);
}

TEST(SystemText, CoverageHeadersWithoutLocations)
{
    System system;
    std::ostringstream os;
    system.resetCoverage();
    system.printCoverage(os);
    EXPECT_EQ(os.str(), "\nEntered locations:\n\nTime spent in locations:\n\nVisited edges: \n");
}

TEST(SystemText, ModelTextMarksLoopEntriesAndListsEdges)
{
    ProcessBuilder b(2);
    b.edge(0, 1);
    b.edge(1, 0);
    b.finish();
    // The invariant text brings its own trailing blank, which separates it from the closing brace
    // in the expected output.
    b.locations[0]->setInvariant(new LabelExpression(1), "x <= 3 ");
    b.system->analyseProcesses();
    // Both locations lie on the cycle, yet just L0 is a loop entry, and the text wraps its name in
    // plus signs.
    ASSERT_TRUE(b.locations[0]->isLoopEntry());
    ASSERT_FALSE(b.locations[1]->isLoopEntry());

    std::ostringstream os;
    b.system->writeText(os);
    EXPECT_EQ(os.str(), "The system has 1 processes.\n\n"
                        "Process: P\n"
                        "  Process with 2 states.\n"
                        "States:\n"
                        "  +L0+ { x <= 3 }\n\n"
                        "  L1 { }\n\n"
                        "Edges: \n"
                        "  P.L0->P.L1 { , tau,  }\n"
                        "  P.L1->P.L0 { , tau,  }\n"
                        "\n");
}

TEST(SystemText, ChannelsListedByPositionNotNumber)
{
    ChannelTable channels;
    EXPECT_EQ(channels.add(true, false, "a"), 1);
    channels.add(false, true, "b");
    std::ostringstream os;
    channels.print(os);
    // Channel a got number 1 from add() but is listed with position 0. The first flag is printed;
    // the second, true for b, does not appear.
    EXPECT_EQ(os.str(), "Number of channels: 2\n  a (true, 0)\n  b (false, 1)\n");
    std::ostringstream empty;
    ChannelTable().print(empty);
    EXPECT_EQ(empty.str(), "Number of channels: 0\n");
}

} // namespace
