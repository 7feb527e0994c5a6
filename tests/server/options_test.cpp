/*
 * Feeds option lines to server::setOptions through a captured input and checks the reply, the
 * options left in the session and the input left unread. Expected options are built by applying a
 * case's change to the defaults of a new session, and expectSame then compares them field by
 * field, so a line that touches a field it should not is noticed as well. The accepted and the
 * refused lines each have a table. Smaller tests cover the name lookup, the defaults themselves,
 * NUL bytes, input that ends early and the description sent by getOptionsInfo.
 */
#include "server/commands.h"
#include "server/options.h"
#include "server/session.h"
#include "server/protocol.h"

#include "io_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using server::Option;
using server::Options;

TEST(LookupOption, FindsEveryOptionName)
{
    struct Row { const char* name; Option number; };
    const Row rows[] = {
        {"order", Option::order}, {"reduction", Option::reduction},
        {"representation", Option::representation}, {"reuse", Option::reuse},
        {"trace", Option::trace}, {"extrapolation", Option::extrapolation},
        {"zoneFormat", Option::zoneFormat}, {"hashsize", Option::hashsize},
        {"statistical", Option::statistical}, {"smcparametric", Option::smcparametric},
        {"modest", Option::modest},
    };
    // The length is passed along with the name. The null check is an ASSERT because the next line
    // dereferences the row, and a null there would end the whole test program instead of failing
    // one test.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const server::OptionRow* found = server::lookupOption(r.name, std::string(r.name).size());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->number, r.number);
    }
    // Near misses for a lookup that compares only part of a name: another case ("Order"), one
    // letter too many ("orders"), one too few ("orde", "reus"), and "rrrrr", which shares only its
    // length with "order", "trace" and "reuse". The empty name must be a miss too.
    const char* misses[] = {"", "o", "Order", "orders", "orde", "zoneformat", "hashSize",
                            "rrrrr", "eeeeeeeeeeeee", "statisticals", "representations", "reus"};
    for (const char* miss : misses) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(server::lookupOption(miss, std::string(miss).size()), nullptr);
    }
}

// The options block a new session starts with.
Options engineDefaults()
{
    // Taken from a new session on each call, so no case sees what an earlier one changed.
    return server::Session().options;
}

// Compares every field so that a rule touching the wrong field shows.
void expectSame(const Options& a, const Options& b)
{
    // These are EXPECTs, so one run reports every field that differs. A field added to Options has
    // to be added here as well, or a rule that changes it by mistake goes unnoticed. The zone
    // format is not among them because it is kept in the session, and the tests that care check it
    // separately.
    EXPECT_EQ(a.representation, b.representation);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.traceKind, b.traceKind);
    EXPECT_EQ(a.traceCriterion, b.traceCriterion);
    EXPECT_EQ(a.reduction, b.reduction);
    EXPECT_EQ(a.hashsize, b.hashsize);
    EXPECT_EQ(a.reuse, b.reuse);
    EXPECT_EQ(a.progressEnabled, b.progressEnabled);
    EXPECT_EQ(a.smcparametric, b.smcparametric);
    EXPECT_EQ(a.modest, b.modest);
    EXPECT_EQ(a.extrapolation, b.extrapolation);
    // The numbers from here on are compared exactly, without a tolerance: a value parsed from
    // "0.1" has to equal the constant 0.1 that the case assigns.
    EXPECT_EQ(a.deltaMinus, b.deltaMinus);
    EXPECT_EQ(a.deltaPlus, b.deltaPlus);
    EXPECT_EQ(a.dt, b.dt);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.beta, b.beta);
    EXPECT_EQ(a.epsilon, b.epsilon);
    EXPECT_EQ(a.u0, b.u0);
    EXPECT_EQ(a.u1, b.u1);
    EXPECT_EQ(a.bucketWidth, b.bucketWidth);
    EXPECT_EQ(a.bucketCount, b.bucketCount);
    EXPECT_EQ(a.resolution, b.resolution);
}

// The tables below describe results as changes from the defaults, so they would still pass if a
// default moved. This test pins the values themselves. Several cases also rely on them, for
// instance "reuse 1" followed by "reuse 0", which gives back the defaults only while reuse starts
// as false.
TEST(SetOptions, EngineStartsFromItsOwnDefaults)
{
    Options o = engineDefaults();
    EXPECT_EQ(o.representation, Representation::compact);
    EXPECT_EQ(o.reduction, Reduction::conservative);
    EXPECT_EQ(o.hashsize, 27);
    EXPECT_FALSE(o.reuse);
    EXPECT_TRUE(o.smcparametric);
    EXPECT_EQ(o.alpha, 0.05);
    EXPECT_EQ(o.u0, 0.9);
    EXPECT_EQ(o.u1, 1.1);
    EXPECT_EQ(o.resolution, 4000);
    EXPECT_EQ(o.dt, 0.01);
}

// One accepted input and its effect. The change is a function rather than a whole Options value,
// so a case names only the fields it expects to differ.
struct StoreCase {
    const char* lines;                        // option lines before the dot line
    std::function<void(Options&)> change;     // expected change from the defaults
    // Defaults to 1, the format a new session has, so only the cases about zoneFormat need to give
    // it.
    int zoneFormat = 1;
};

// What each accepted line stores; the reply is always "ok" and ".".
TEST(SetOptions, StoresWhatEachRuleAccepts)
{
    // When an option is repeated the last line wins: "representation 2" then "representation 1"
    // ends at the default, and "trace 3" then "trace 0" restores the criterion as well as the
    // kind. Blanks, tabs and a plus sign may stand before a number, and a blank or carriage return
    // after it, as in "order \t+2" and "order 1 \r". Unknown names are passed over without an
    // error; names are matched exactly, so " order 1" with its leading blank and "Order 1" store
    // nothing.
    const StoreCase cases[] = {
        {"", [](Options&) {}},
        {"order 1", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 2", [](Options& o) { o.order = SearchOrder::randomDepthFirst; }},
        {"order \t+2", [](Options& o) { o.order = SearchOrder::randomDepthFirst; }},
        {"order 1 \r", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"reduction 0", [](Options& o) { o.reduction = Reduction::none; }},
        {"reduction 3", [](Options& o) { o.reduction = Reduction::extreme; }},
        {"representation 0", [](Options& o) { o.representation = Representation::dbm; }},
        {"representation 3", [](Options& o) { o.representation = Representation::overApproximation; }},
        {"representation 2\nrepresentation 1", [](Options&) {}},
        {"reuse T", [](Options& o) { o.reuse = true; }},
        {"reuse 1", [](Options& o) { o.reuse = true; }},
        {"reuse True", [](Options& o) { o.reuse = true; }},
        {"reuse TRUE \r", [](Options& o) { o.reuse = true; }},
        {"reuse 1\nreuse False", [](Options&) {}},
        {"reuse 1\nreuse F", [](Options&) {}},
        {"reuse 1\nreuse 0", [](Options&) {}},
        {"trace 1", [](Options& o) { o.traceKind = TraceKind::some; }},
        {"trace 2", [](Options& o) { o.traceKind = TraceKind::optimal; o.traceCriterion = TraceCriterion::shortest; }},
        {"trace 3", [](Options& o) { o.traceKind = TraceKind::optimal; o.traceCriterion = TraceCriterion::fastest; }},
        {"trace 3\ntrace 0", [](Options&) {}},
        {"extrapolation 4", [](Options& o) { o.extrapolation = Extrapolation::lowerUpper; }},
        {"hashsize 5", [](Options& o) { o.hashsize = 5; }},
        {"hashsize 32", [](Options& o) { o.hashsize = 32; }},
        {"smcparametric 0", [](Options& o) { o.smcparametric = false; }},
        {"smcparametric F\nsmcparametric T", [](Options&) {}},
        {"modest 1", [](Options& o) { o.modest = true; }},
        {"zoneFormat 0", [](Options&) {}, 0},
        {"zoneFormat 0\nzoneFormat 1", [](Options&) {}, 1},
        {"unknown 3\n order 1\nOrder 1", [](Options&) {}},
        {"order     1", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"statistical 0.1 0.2 0.3 0.4 0.5 2 3 1.5 10 300.0 0.1",
         [](Options& o) {
             // The eleven numbers are positional: deltaMinus, deltaPlus, alpha, beta, epsilon, u0,
             // u1, bucket width, bucket count, resolution, dt.
             o.deltaMinus = 0.1; o.deltaPlus = 0.2; o.alpha = 0.3; o.beta = 0.4; o.epsilon = 0.5;
             // "300.0" is accepted for the resolution because its value is whole, even though it
             // is written with a fraction. The integer options are stricter: "order 2.0" is
             // refused.
             o.u0 = 2; o.u1 = 3; o.bucketWidth = base::Decimal::parse("1.5").value(); o.bucketCount = 10; o.resolution = 300;
             o.dt = 0.1;
         }},
        // Each at the edge of the range that "getOptionsInfo" announces.
        {"statistical 1e-99 0.99 0.3 0.4 0.5 1e-99 1e99 1e9 2000 20000 1e-10",
         [](Options& o) {
             o.deltaMinus = 1e-99; o.deltaPlus = 0.99; o.alpha = 0.3; o.beta = 0.4; o.epsilon = 0.5;
             // One step further is refused in the table of failing lines: 1e100 for u0, 1e10 for
             // the width, 2001 for the count and 20000.5 for the resolution.
             o.u0 = 1e-99; o.u1 = 1e99; o.bucketWidth = base::Decimal::parse("1e9").value(); o.bucketCount = 2000; o.resolution = 20000;
             // The smallest accepted dt; 1e-11 is refused. At the other end 0.1 is accepted in the
             // case above and 0.2 is refused.
             o.dt = 1e-10;
         }},
        {"statistical +0.1 .2 3e-1 0.4 0.5 2 3 0 0 256", [](Options& o) {
             // Only ten numbers are given here, so dt is not named and must keep its default. A
             // width and a count of 0 leave those two fields equal to their defaults. The signs
             // and forms "+0.1", ".2" and "3e-1" are all taken as numbers.
             o.deltaMinus = 0.1; o.deltaPlus = 0.2; o.alpha = 0.3; o.beta = 0.4; o.epsilon = 0.5;
             // 256 is the smallest resolution accepted; 255.9 is refused.
             o.u0 = 2; o.u1 = 3; o.resolution = 256;
         }},
        // The width is kept as written, beyond what a double holds.
        {"statistical 0.1 0.2 0.3 0.4 0.5 2 3 0.68000000000000000000001 0 256", [](Options& o) {
             o.deltaMinus = 0.1; o.deltaPlus = 0.2; o.alpha = 0.3; o.beta = 0.4; o.epsilon = 0.5;
             o.u0 = 2; o.u1 = 3; o.resolution = 256;
             // The same number in another notation: 68000000000000000000001 times 10^-23. Read
             // through a double it would be rounded to 0.68 and the last digit lost, so this
             // comparison fails if the width ever passes through one.
             o.bucketWidth = base::Decimal::parse("68000000000000000000001e-23").value();
         }},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string input = c.lines;
        // The case without options must send the dot line alone. A newline added to it would make
        // an empty line, which setOptions refuses as a syntax error.
        if (!input.empty()) input += "\n";
        // The extra line after the dot line belongs to the next command. Finding it unread
        // afterwards shows that setOptions stops at the dot line and takes nothing beyond it.
        IoCapture io(input + ".\nnext\n");
        server::Session session;
        server::setOptions(session);
        EXPECT_EQ(io.output(), "ok\n.\n");
        EXPECT_EQ(io.rest(), "next\n");
        // Starting from the defaults and applying only the case's change makes the comparison
        // cover the untouched fields as well.
        Options expected = engineDefaults();
        c.change(expected);
        expectSame(session.options, expected);
        EXPECT_EQ(session.zoneFormat, c.zoneFormat);
    }
}

// One refused input. The faulty line must be the last of lines, because the loop below appends its
// own "order 2" and the dot line after it.
struct FailCase {
    // Written without a final newline, since one is appended. That is why "order 1\n" stands for
    // an accepted line followed by an empty one.
    const char* lines;
    // The whole text of the exception, compared exactly, so a changed wording has to be changed
    // here too.
    const char* message;
    std::function<void(Options&)> change;   // what stays changed after the error
};

// A failing line throws its message; what earlier lines stored stays, and
// the lines after it are read up to the dot line without being applied, so
// that the next command is the first thing the loop reads.
TEST(SetOptions, FailingLineKeepsEarlierChanges)
{
    // Faults are found from left to right and the first one is reported: "statistical 0.5 nan"
    // names deltaPlus and not the numbers missing after it, and a bad epsilon is named before a u1
    // that is not above u0. Surplus values are counted without being parsed, so "junk" as the
    // twelfth gives a count of 12. A number beyond 32 bits, such as 2147483648, is a bad integer,
    // while 5 for extrapolation is a well-formed number outside the choices. "order" followed only
    // by blanks has no value, but "trace \r" has one that is not a number.
    const FailCase cases[] = {
        {"order 1\nreduction 9", "Invalid reduction", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"reduction 1\nreduction 4", "Invalid reduction", [](Options&) {}},
        {"trace 2\ntrace 9", "Invalid setting for trace option",
         [](Options& o) { o.traceKind = TraceKind::optimal; o.traceCriterion = TraceCriterion::shortest; }},
        {"modest 1\nreuse yes", "Protocol violation: T, F, 0 or 1 expected for option reuse",
         [](Options& o) { o.modest = true; }},
        {"hashsize", "$syntax_error: no value for option hashsize", [](Options&) {}},
        {"hashsize x0", "Bad integer value for option hashsize", [](Options&) {}},
        // A refused statistical line changes none of its values, also those
        // before the faulty one; an accepted line before it stays.
        {"statistical 0.02 0.03 0.04 0.06 1.5 1 1 0 0 4000",
         "Bad value for statistical parameter epsilon", [](Options&) {}},
        {"statistical 0.02 0.03 0.04 0.06 0.07 1 2 3 4 255.9 0.05",
         "Resolution should be a whole number between 256 and 20000", [](Options&) {}},
        {"statistical 0.02 0.03 0.04 0.06 0.07 1 2 3 2147483648 400",
         "Bad value for statistical parameter histogram bucket count", [](Options&) {}},
        {"statistical 0.5 nan", "Bad value for statistical parameter deltaPlus", [](Options&) {}},
        // Above 0, yet no double comes near it.
        {"statistical 0.02 0.03 0.04 0.06 0.07 1 2 1e-400 0 4000",
         "Bad value for statistical parameter histogram bucket width", [](Options&) {}},
        {"statistical 0.01 0.01 0.05 0.05 0.25 0.9 1.1 0 0 4000 1",
         "Bad value for statistical parameter dt", [](Options&) {}},
        {"statistical 0.02 0.03 0.04 0.06 0.07 1 2 3 4 300\nstatistical 0.01 0.01 0.05 0.05 0.25 0.9 1.1 0 0 4000 1",
         "Bad value for statistical parameter dt",
         [](Options& o) {
             // The first line is accepted and stays whole. The second would set deltaMinus to
             // 0.01, but its last number, a dt of 1, is refused, so none of its values may arrive.
             // A rule that stored each number as it read it would leave 0.01 here.
             o.deltaMinus = 0.02; o.deltaPlus = 0.03; o.alpha = 0.04; o.beta = 0.06; o.epsilon = 0.07;
             // dt is not listed because the accepted line gives ten numbers and leaves it at the
             // default.
             o.u0 = 1; o.u1 = 2; o.bucketWidth = base::Decimal::parse("3").value(); o.bucketCount = 4; o.resolution = 300;
         }},
        // Too few or too many values: the first missing one is named, and
        // nothing after the last number is passed over.
        {"statistical 0.01 0.01", "Missing value for statistical parameter alpha: the option takes 10 or 11 numbers, 2 given", [](Options&) {}},
        {"statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0",
         "Missing value for statistical parameter resolution: the option takes 10 or 11 numbers, 9 given", [](Options&) {}},
        {"statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.05 junk",
         "Too many values for option statistical: it takes 10 or 11 numbers, 12 given", [](Options&) {}},
        {"statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.05 junk 7",
         "Too many values for option statistical: it takes 10 or 11 numbers, 13 given", [](Options&) {}},
        // Each fault of a line after an accepted one. The statistical values
        // before the faulty one are the defaults, so only the order changes.
        {"order 1\norder", "$syntax_error: no value for option order", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\norder ", "$syntax_error: no value for option order", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\norder    ", "$syntax_error: no value for option order", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\n", "$syntax_error: an option line is a name, a blank and a value", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\norder\t1", "$syntax_error: an option line is a name, a blank and a value", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\n.\r", "$syntax_error: an option line is a name, a blank and a value", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\norder x", "Bad integer value for option order", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nhashsize -", "Bad integer value for option hashsize", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nzoneFormat +", "Bad integer value for option zoneFormat", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\ntrace \r", "Bad integer value for option trace", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nrepresentation ten", "Bad integer value for option representation", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        // Only a whole number: no prefix of the value is taken for it.
        {"order 1\nrepresentation 1e3", "Bad integer value for option representation", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nrepresentation 0x10", "Bad integer value for option representation", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\norder 1x", "Bad integer value for option order", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\norder 2.0", "Bad integer value for option order", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\norder 1 2", "Bad integer value for option order", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nhashsize 99999999999999999999", "Bad integer value for option hashsize", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nextrapolation 2147483648", "Bad integer value for option extrapolation", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        // Values outside the choices are refused, not replaced or ignored.
        {"order 2\norder 4", "Invalid setting for order option", [](Options& o) { o.order = SearchOrder::randomDepthFirst; }},
        {"order 1\norder -1", "Invalid setting for order option", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"extrapolation 4\nextrapolation 5", "Invalid setting for extrapolation option", [](Options& o) { o.extrapolation = Extrapolation::lowerUpper; }},
        {"order 1\nextrapolation -1", "Invalid setting for extrapolation option", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nhashsize 33", "Invalid setting for hashsize option", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nhashsize 4", "Invalid setting for hashsize option", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nreuse t", "Protocol violation: T, F, 0 or 1 expected for option reuse", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nreuse true", "Protocol violation: T, F, 0 or 1 expected for option reuse", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nsmcparametric 2", "Protocol violation: T, F, 0 or 1 expected for option smcparametric", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nmodest  yes", "Protocol violation: T, F, 0 or 1 expected for option modest", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        // A boolean is read whole too: a first character that happens to be
        // one of the four would otherwise stand for a value never meant.
        {"order 1\nreuse Txyz", "Protocol violation: T, F, 0 or 1 expected for option reuse", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nreuse Frog", "Protocol violation: T, F, 0 or 1 expected for option reuse", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nreuse 10", "Protocol violation: T, F, 0 or 1 expected for option reuse", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nmodest 0 1", "Protocol violation: T, F, 0 or 1 expected for option modest", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nsmcparametric \r", "Protocol violation: T, F, 0 or 1 expected for option smcparametric", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nreduction 7", "Invalid reduction", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nreduction -1", "Invalid reduction", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\ntrace 4", "Invalid setting for trace option", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\ntrace -1", "Invalid setting for trace option", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nrepresentation 4", "Invalid representation", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nrepresentation -1", "Invalid representation", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nrepresentation 99999999999", "Bad integer value for option representation", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nzoneFormat 2", "Invalid zone format", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nzoneFormat -1", "Invalid zone format", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical x", "Bad value for statistical parameter deltaMinus", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0 0.01", "Bad value for statistical parameter deltaMinus", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 1", "Bad value for statistical parameter deltaPlus", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01", "Missing value for statistical parameter alpha: the option takes 10 or 11 numbers, 2 given", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 -0.05", "Bad value for statistical parameter beta", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 1.5", "Bad value for statistical parameter epsilon", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0", "Bad value for statistical parameter u0", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 u1", "Bad value for statistical parameter u1", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 -1", "Bad value for statistical parameter histogram bucket width", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 -0.5", "Bad value for statistical parameter histogram bucket count", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 2147483648", "Bad value for statistical parameter histogram bucket count", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 1e300", "Bad value for statistical parameter histogram bucket count", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        // Outside the announced ranges, or not wholly a number of their kind.
        {"order 1\nstatistical 1e-320", "Bad value for statistical parameter deltaMinus", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0x0.1p1", "Bad value for statistical parameter deltaPlus", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05x", "Bad value for statistical parameter alpha", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 inf", "Bad value for statistical parameter u0", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 1e100", "Bad value for statistical parameter u0", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 1.1 1.1", "Bad value for statistical parameter u1: not above u0", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 2 1.5", "Bad value for statistical parameter u1: not above u0", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 1e10", "Bad value for statistical parameter histogram bucket width", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 2001", "Bad value for statistical parameter histogram bucket count", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 1.5", "Bad value for statistical parameter histogram bucket count", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 256.5", "Resolution should be a whole number between 256 and 20000", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 300 1e-11", "Bad value for statistical parameter dt", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 300 0.2", "Bad value for statistical parameter dt", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 300 -3", "Bad value for statistical parameter dt", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 300 dt", "Bad value for statistical parameter dt", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 255.9", "Resolution should be a whole number between 256 and 20000", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 20000.5", "Resolution should be a whole number between 256 and 20000", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0", "Missing value for statistical parameter resolution: the option takes 10 or 11 numbers, 9 given", [](Options& o) { o.order = SearchOrder::depthFirst; }},
        // The resolution lies beyond the 98 characters of a line that are read.
        {"order 1\nstatistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0"
         "                                                   4000 0.01",
         "Missing value for statistical parameter resolution: the option takes 10 or 11 numbers, 9 given", [](Options& o) { o.order = SearchOrder::depthFirst; }},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.lines);
        // The appended "order 2" would show in the session's order if lines after the fault were
        // still applied, and in the unread input if they were not consumed. Both would disturb the
        // next command.
        IoCapture io(std::string(c.lines) + "\norder 2\n.\nnext\n");
        server::Session session;
        try {
            server::setOptions(session);
            // Reached only when setOptions returns normally. Without it a line that is wrongly
            // accepted would skip the message check.
            ADD_FAILURE() << "no error";
        } catch (const server::ProtocolError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // On failure setOptions writes nothing itself, not even a partial "ok"; the message
        // travels only in the exception.
        EXPECT_EQ(io.output(), "");
        EXPECT_EQ(io.rest(), "next\n");
        // Checked after the exception has been caught, since the session outlives it and later
        // commands go on with whatever it holds.
        Options expected = engineDefaults();
        c.change(expected);
        expectSame(session.options, expected);
    }
}

// A NUL byte would cut the line short: "or\0der 2" would be an unknown
// option, ignored, and "order 2\0junk" would pass for "order 2".
TEST(SetOptions, RefusesALineHoldingANulByte)
{
    using namespace std::string_literals;
    // The literals need the s suffix: as plain character pointers they would end at the NUL byte,
    // and the last one would be empty. In a new case the character after \0 must not be an octal
    // digit, because the escape would absorb it.
    for (const std::string& line : {"or\0der 2"s, "order 2\0junk"s, "\0"s}) {
        SCOPED_TRACE(line);
        // The faulty line stands between two good ones. The first must be applied and the last
        // only consumed, so the order has to end at the value of "order 1".
        IoCapture io("order 1\n" + line + "\norder 2\n.\nnext\n");
        server::Session session;
        try {
            server::setOptions(session);
            ADD_FAILURE() << "no error";
        } catch (const server::ProtocolError& e) {
            EXPECT_STREQ(e.what(), "Option line holds a NUL byte");
        }
        // A NUL byte must not cut the reading short either: everything up to and including the dot
        // line is gone.
        EXPECT_EQ(io.rest(), "next\n");
        EXPECT_EQ(session.options.order, SearchOrder::depthFirst);
    }
}

// A failing line whose command has no dot line before the end of input
// fails at once, without waiting for more.
TEST(SetOptions, AFailureAtTheEndOfInputDoesNotWait)
{
    // The last line has neither a newline nor a dot line after it, so skipping to the dot line has
    // to stop at the end of input too.
    IoCapture io("reduction 9\norder 2");
    server::Session session;
    try {
        server::setOptions(session);
        ADD_FAILURE() << "no error";
    } catch (const server::ProtocolError& e) {
        // The fault of the option line is what gets reported, not the missing dot line.
        EXPECT_STREQ(e.what(), "Invalid reduction");
    }
    EXPECT_EQ(io.rest(), "");
    // Breadth first is the default order: the unfinished "order 2" was read past but not applied.
    EXPECT_EQ(session.options.order, SearchOrder::breadthFirst);
}

TEST(GetOptionsInfo, WritesTheDescriptionDotDoubled)
{
    // The command takes no input, so an empty one is enough.
    IoCapture io("");
    server::Session session;
    server::getOptionsInfo(session);
    std::string out = io.output();
    // Searching backwards from position 0 can only match at the start, so this tests a prefix. The
    // doubled dot in "1..0" is the XML version 1.0 as the reply carries it.
    EXPECT_EQ(out.rfind("ok\n<?xml version='1..0' encoding='UTF-8'?><server>", 0), 0u);
    // The 11 characters are the closing tag's 9, then the single dot and the newline that end the
    // reply. The body taken next drops 5 characters in all: "ok" with its newline in front and
    // that dot and newline at the end.
    EXPECT_EQ(out.substr(out.size() - 11), "</server>.\n");
    // Undoubling the body gives the description back.
    std::string body = out.substr(3, out.size() - 5), undoubled;
    // Each dot must be followed by a second one, which is skipped. For "1..0" the loop copies "1",
    // copies one dot, steps over the other and copies "0".
    for (std::size_t i = 0; i < body.size(); ++i) {
        undoubled += body[i];
        if (body[i] == '.') {
            // If the last character were an unpaired dot, the index would equal the length;
            // std::string gives a NUL character there, so the check fails cleanly instead of
            // reading out of bounds.
            ASSERT_EQ(body[i + 1], '.');
            ++i;
        }
    }
    EXPECT_EQ(undoubled, server::optionsDescription());
}

}  // namespace
