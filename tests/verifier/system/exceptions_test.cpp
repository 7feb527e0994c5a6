/*
 * Checks the verifier's exception types: the message each carries, the text position two of them
 * keep, and which standard base class they derive from. Handlers elsewhere choose their reaction
 * by that base class, so changing it changes behaviour without any compile error.
 */
#include "verifier/system/exceptions.h"

#include <gtest/gtest.h>

#include <boost/format.hpp>

#include <functional>
#include <string>

namespace {

TEST(VerifierExceptions, CarryTheirMessages)
{
    EXPECT_STREQ(InitialStateUndefinedException().what(), "The initial state is undefined");
    // Bug takes either a filled-in boost::format or a plain string, and what() gives the finished
    // text in both cases.
    EXPECT_STREQ(Bug(boost::format("a %1%") % 3).what(), "a 3");
    EXPECT_STREQ(Bug(boost::format("%1%-%2%") % "x" % 2.5).what(), "x-2.5");
    EXPECT_STREQ(Bug("Internal error").what(), "Internal error");
    EXPECT_STREQ(RuntimeError("Cannot handle").what(), "Cannot handle");
}

TEST(VerifierExceptions, KeepTheirPositions)
{
    const CompileError unplaced("$Out_of_range", 0, 2147483647);
    EXPECT_EQ(unplaced.getPosition(), TextRange(0, 2147483647));
    EXPECT_STREQ(unplaced.what(), "$Out_of_range");
    const CannotEvaluateExpression failed("Division by zero", 17, 4);
    EXPECT_EQ(failed.getPosition(), TextRange(17, 4));
    EXPECT_STREQ(failed.what(), "Division by zero");
}

// The command loop ends the engine on a logic error and answers any other
// standard exception with an error reply, so the base class decides which.
TEST(VerifierExceptions, OnlyBugIsALogicError)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        bool logic;
    };
    const Case cases[] = {
        {"Bug", [] { throw Bug("b"); }, true},
        {"RuntimeError", [] { throw RuntimeError("r"); }, false},
        {"CompileError", [] { throw CompileError("c", 1, 2); }, false},
        {"CannotEvaluateExpression", [] { throw CannotEvaluateExpression("e", 1, 2); }, false},
        {"InitialStateUndefinedException", [] { throw InitialStateUndefinedException(); }, false},
    };
    // std::logic_error and std::runtime_error are unrelated branches of std::exception, so one
    // handler at most can run. An exception of neither kind would leave the loop and fail the test
    // by itself.
    for (const Case& c : cases) {
        bool asLogic = false;
        bool asRuntime = false;
        try {
            c.raise();
        } catch (const std::logic_error&) {
            asLogic = true;
        } catch (const std::runtime_error&) {
            asRuntime = true;
        }
        EXPECT_EQ(asLogic, c.logic) << c.name;
        EXPECT_EQ(asRuntime, !c.logic) << c.name;
    }
}

} // namespace
