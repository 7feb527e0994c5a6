// A query whose value cannot be evaluated in some state ends with an error
// reply, and the states the search held go back to the system's pool.
#include "io_capture.h"
#include "server/commands.h"
#include "server/protocol.h"
#include "server/session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// P's parameter range is empty, so there is no P(1) whose clock a query
// could read: the value fails in the first state.
const char* const model = R"(<nta>
<declaration>clock x; int[0,4] i;</declaration>
<template><name>P</name><parameter>const int[5,1] id</parameter>
<declaration>clock y;</declaration>
<location id="a"><name>A</name></location><init ref="a"/></template>
<template><name>Q</name><location id="q"><name>Q0</name></location><init ref="q"/>
<transition><source ref="q"/><target ref="q"/><label kind="assignment">i = 1</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
)";

std::string check(server::Session& session, const char* query)
{
    IoCapture io(std::string(query) + "\n.\n");
    try {
        server::modelCheck(session);
    } catch (const server::InputError& e) {
        return std::string("error: ") + e.what();
    }
    return io.output();
}

TEST(EvaluationFaults, BoundQueriesGiveTheirStatesBack)
{
    server::Session session;
    {
        IoCapture io(model);
        server::newXMLSystem2(session);
        ASSERT_NE(session.currentSystem(), nullptr) << io.output();
    }
    // A query that ends well leaves every state it took in the pool. Each
    // query compiles the system afresh, so the pools are not compared: no
    // state may be out of its pool.
    EXPECT_EQ(check(session, "sup: i"), "ok\nT\nM sup{true}:\ni <= 1\n\\\n.\n-1 0 \n");
    EXPECT_EQ(session.currentCompiledSystem()->getStatesInUse(), 0u);
    for (const char* query : {"sup: P(1).y, i", "inf: P(1).y", "sup{P(1).y > 2}: i"}) {
        SCOPED_TRACE(query);
        for (int run = 0; run < 2; ++run) {
            // The reason names the fault and where in the query it lies.
            const std::string reply = check(session, query);
            EXPECT_EQ(reply.rfind("error: Index out of range at line 1 column ", 0), 0u) << reply;
            EXPECT_EQ(session.currentCompiledSystem()->getStatesInUse(), 0u);
        }
    }
    session.discardSystem();
}

}  // namespace
