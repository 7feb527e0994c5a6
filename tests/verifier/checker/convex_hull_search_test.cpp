// The convex-hull representation with a trace: the search over-approximates,
// the trace check refines what it finds, and neither may turn into a wrong
// definite verdict. Every letter is compared with the full-zone search's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

// The letter of a result; a fault of the engine is written out instead.
std::string letterOf(int32_t result)
{
    switch (result) {
    case JobResult::HOLDS:
        return "T";
    case JobResult::DOES_NOT_HOLD:
        return "F";
    case JobResult::MAY_HOLD:
        return "M";
    case JobResult::MAY_NOT_HOLD:
        return "N";
    case JobResult::ERROR:
        return "E";
    default:
        return "no verdict";
    }
}

bool exact(const std::string& letter) { return letter == "T" || letter == "F"; }

// Runs the queries in order on one model checker, so that with reuse on
// each query meets what the ones before it left in the list.
std::vector<std::string> verdicts(const std::string& text, const Options& options,
                                  const std::vector<std::string>& queries)
{
    ZEPH::TimedAutomataSystem model;
    const bool clean = buildSystemFromTextBuffer(text.c_str(), &model, true);
    if (!clean || model.hasErrors()) {
        ADD_FAILURE() << "the model does not compile:\n" << text;
        return std::vector<std::string>(queries.size(), "no model");
    }
    ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    std::vector<std::string> letters;
    for (const std::string& query : queries) {
        try {
            const PropertyBuilderRef builder = checker->createPropertyBuilder();
            builder->parse(query.c_str());
            if (model.hasErrors() || builder->getProperties().size() != 1) {
                letters.push_back("refused");
                continue;
            }
            base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
            checker->check(job.get());
            letters.push_back(letterOf(job->getResult()));
        } catch (const std::exception& e) {
            letters.push_back(std::string("raised: ") + e.what());
        }
    }
    return letters;
}

Options fullZones()
{
    Options options;
    options.representation = Representation::dbm;
    return options;
}

Options hullWithTrace(int32_t order, int32_t reduction, bool reuse)
{
    Options options;
    options.representation = Representation::overApproximation;
    options.traceKind = TraceKind::some;
    options.order = SearchOrder(order);
    options.reduction = Reduction(reduction);
    options.reuse = reuse;
    return options;
}

std::string describe(const Options& o)
{
    std::ostringstream os;
    os << "order " << int32_t(o.order) << ", reduction " << int32_t(o.reduction) << ", reuse "
       << o.reuse;
    return os.str();
}

// ---- the models of the reports ---------------------------------------------

// P counts up to n == 2 and may then go back to n == 1 while raising m; the
// hull of the zones of B merges states that only some paths reach.
const char* const countingBack =
    "clock x, y; int[0,3] n; int[0,2] m; int[0,1] k;\n"
    "process P() { state A { x <= 3 }, B { x <= 2 }; init A;\n"
    "  trans A -> B { assign n = n + 1, x = 0; },\n"
    "        B -> A { guard x >= 1 && n < 3; assign x = 0; },\n"
    "        B -> A { guard n == 2 && m < 2; assign n = 1, m = m + 1, x = 0; }; }\n"
    "process Q() { state A { y <= 5 }; init A;\n"
    "  trans A -> A { guard y >= 2; assign y = 0, k = 1 - k; }; }\n"
    "system P, Q;\n";

const char* const countingOn =
    "clock x, y; int[0,10] n; int[0,5] m; int[0,4] k;\n"
    "process P() { state A { x <= 3 }, B { x <= 2 }, C; init A;\n"
    "  trans A -> B { guard x >= 1; assign n = n + 1, x = 0; },\n"
    "        B -> A { guard x >= 1 && n < 6; assign x = 0; },\n"
    "        B -> C { guard n == 6; },\n"
    "        B -> A { guard n == 4 && m < 5; assign n = 1, m = m + 1, x = 0; }; }\n"
    "process Q() { state A { y <= 5 }; init A;\n"
    "  trans A -> A { guard y >= 2 && m < 3; assign y = 0, k = (k + 1) % 4; }; }\n"
    "system P, Q;\n";

struct Reported
{
    const char* name;
    std::string model;
    std::vector<std::string> queries;
};

// With a progress measure the search runs over the sweep-line list, which
// cannot refine: a spurious find is only dropped there.
const Reported reported[] = {
    {"CountingBack", countingBack, {"E<> m == 2", "A[] m < 2", "E<> P.B && x > 2", "A[] n <= 3"}},
    {"CountingOn", countingOn, {"E<> P.C", "A[] m < 3", "E<> P.C && m == 0", "A[] not P.C"}},
    {"CountingOnSweepLine", std::string(countingOn) + "progress { m; }\n",
     {"E<> P.C", "A[] m < 3", "E<> P.C && m == 0", "A[] not P.C"}},
};

TEST(ConvexHullSearchWithTrace, ReportedModelsGiveNoWrongDefiniteVerdict)
{
    for (const Reported& r : reported) {
        const std::vector<std::string> truth = verdicts(r.model, fullZones(), r.queries);
        for (int32_t order : {0, 1, 2}) {
            for (int32_t reduction : {1, 2}) {
                const Options options = hullWithTrace(order, reduction, false);
                const std::vector<std::string> got = verdicts(r.model, options, r.queries);
                for (std::size_t i = 0; i < r.queries.size(); ++i) {
                    SCOPED_TRACE(std::string(r.name) + ", " + describe(options) + ": " +
                                 r.queries[i]);
                    ASSERT_TRUE(exact(truth[i])) << truth[i];
                    if (exact(got[i]))
                        EXPECT_EQ(got[i], truth[i]);
                    else
                        EXPECT_TRUE(got[i] == "M" || got[i] == "N") << got[i];
                }
            }
        }
    }
}

// Each verdict is full zones' or, when it is approximate, one that full
// zones give definitely.
void expectConsistent(const std::string& model, const Options& options,
                      const std::vector<std::string>& queries, const std::string& label)
{
    const std::vector<std::string> truth = verdicts(model, fullZones(), queries);
    const std::vector<std::string> got = verdicts(model, options, queries);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const bool approximate = got[i] == "M" || got[i] == "N";
        EXPECT_TRUE(exact(truth[i]) && (got[i] == truth[i] || approximate))
            << label << ", " << describe(options) << ": " << queries[i] << " gives " << got[i]
            << ", full zones " << truth[i];
    }
}

// Small networks on which the refinement itself once went wrong, each cut
// down from a generated one.
TEST(ConvexHullSearchWithTrace, RefinementsEndAndKeepTheTraceStoreWhole)
{
    const struct
    {
        const char* name;
        const char* model;
        Options options;
        std::vector<std::string> queries;
    } cases[] = {
        // The exact states that a refinement puts back are explored again
        // depth-first; their successors' steps must hang below steps the
        // trace store holds.
        {"RefinedStatesKeepStepsOfTheStore",
         "clock x, y, z, w; int[0,3] v;\n"
         "process P() { state A { x <= 3 }, B; urgent B; init A;\n"
         "  trans A -> B { }, B -> A { guard x <= 2; assign x = 0; }; }\n"
         "process Q() { state A; init A; trans A -> A { guard y >= 3; }; }\n"
         "process R() { state A, B { z <= 3 }; init A;\n"
         "  trans A -> B { }, B -> B { guard w >= 4; assign v = (v + 1) % 4; },\n"
         "        B -> A { assign z = 0; }; }\n"
         "system P, Q, R;\n",
         hullWithTrace(1, 1, false),
         {"A[] v <= 0", "E<> v == 1"}},
        // Refining lets the hulls widen back into the same spurious find,
        // again and again.
        {"ASpuriousFindIsRefinedOnce",
         "clock x, y, z; int[0,3] v; broadcast chan c;\n"
         "process P() { state A, B; urgent B; init A; trans A -> B { sync c!; }; }\n"
         "process Q() { state A, B; init A;\n"
         "  trans A -> B { guard z <= 3; },\n"
         "        B -> B { guard y >= 3; assign y = 0, v = (v + 1) % 4; }; }\n"
         "process R() { state A, B; init A; trans A -> B { }, B -> A { }; }\n"
         "process S() { state A, B { x <= 5 }, C { x <= 3 }; init A;\n"
         "  trans B -> C { assign x = 0; }, A -> A { guard x >= 3; assign x = 0; },\n"
         "        A -> B { guard x >= 1; }; }\n"
         "system P, Q, R, S;\n",
         hullWithTrace(1, 1, false),
         {"A[] v <= 2", "E<> v == 3"}},
    };
    for (const auto& c : cases)
        expectConsistent(c.model, c.options, c.queries, c.name);
}

// A list kept from an earlier query holds hulls only: a spurious find among
// them cannot be refined while they are walked, and the search starts
// afresh instead of answering from what is left.
TEST(ConvexHullSearchWithTrace, ASpuriousFindAmongKeptStatesStartsAfresh)
{
    const std::string model = "clock x, y, z; int[0,2] v;\n"
                              "process P() { state A, B { x <= 2 }; init A;\n"
                              "  trans A -> B { }, B -> A { guard x >= 3; }, A -> A { }; }\n"
                              "process Q() { state A, B { y <= 3 }; init A;\n"
                              "  trans B -> A { guard y >= 3; assign v = (v + 1) % 3; },\n"
                              "        A -> B { },\n"
                              "        A -> B { guard y >= 1; assign y = 0, v = (v + 1) % 3; }; }\n"
                              "process R() { state A { z <= 4 }, B; init A; }\n"
                              "system P, Q, R;\n";
    for (const char* first : {"A[] true", "E<> R.B"}) {
        for (int32_t reduction : {1, 2}) {
            const Options options = hullWithTrace(1, reduction, true);
            const std::vector<std::string> got =
                verdicts(model, options, {first, "E<> Q.B && P.A", "A[] not (Q.B && P.A)"});
            EXPECT_EQ(got[1], "T") << first << ", " << describe(options);
            EXPECT_EQ(got[2], "F") << first << ", " << describe(options);
        }
    }
}

// What the trace check makes definite: a find whose trace replays, and a
// search that refined nothing.
TEST(ConvexHullSearchWithTrace, ReplayedFindsAndUnrefinedSearchesStayDefinite)
{
    const struct
    {
        const char* model;
        int32_t order;
        const char* query;
        const char* letter;
    } cases[] = {
        {countingBack, 0, "E<> m == 2", "T"},
        {countingBack, 0, "A[] m < 2", "F"},
        {countingBack, 1, "E<> P.B && x > 2", "F"},
        {countingBack, 1, "A[] n <= 3", "T"},
        {countingOn, 0, "E<> P.C", "T"},
        {countingOn, 1, "A[] not P.C", "F"},
    };
    for (const auto& c : cases) {
        const Options options = hullWithTrace(c.order, 1, false);
        EXPECT_EQ(verdicts(c.model, options, {c.query}).front(), c.letter)
            << describe(options) << ": " << c.query;
    }
}

// A property that the initial state decides, one step away, and out of
// reach, with and without a trace and with a list kept from the query
// before: a find is definite once its trace is rebuilt, the initial state's
// empty trace too, and a fresh list answers as a reused one.
TEST(ConvexHullSearchWithTrace, TheInitialStateCountsAsConfirmed)
{
    const char* const model = "clock x;\n"
                              "process P() { state A, B, C; init A; trans A -> B { guard x > 1; }; }\n"
                              "system P;\n";
    const std::vector<std::string> queries = {"E<> P.A", "A[] not P.A", "E<> P.B",
                                              "A[] not P.B", "E<> P.C", "A[] not P.C"};
    const struct
    {
        int32_t trace;
        std::vector<std::string> letters;
    } cases[] = {
        {0, {"M", "N", "M", "N", "F", "T"}},
        {1, {"T", "F", "T", "F", "F", "T"}},
    };
    for (const auto& c : cases) {
        for (bool reuse : {false, true}) {
            Options options;
            options.representation = Representation::overApproximation;
            options.traceKind = TraceKind(c.trace);
            options.reuse = reuse;
            for (std::size_t i = 0; i < queries.size(); ++i)
                EXPECT_EQ(verdicts(model, options, {queries[i]}).front(), c.letters[i])
                    << "trace " << c.trace << ", reuse " << reuse << ": " << queries[i];
            // One model checker for all: each query meets the list the one
            // before left.
            EXPECT_EQ(verdicts(model, options, queries), c.letters)
                << "trace " << c.trace << ", reuse " << reuse << ", in one session";
        }
    }
}

// A refinement that drops states leaves a search that finds nothing unable
// to say the property fails: the reported depth-first searches, and the
// sweep-line list, which drops a spurious find without refining.
TEST(ConvexHullSearchWithTrace, ASearchThatLostStatesAnswersMayNotHold)
{
    const struct
    {
        std::string model;
        int32_t order;
        const char* query;
        const char* letter;
    } cases[] = {
        {countingBack, 1, "E<> m == 2", "N"},
        {countingBack, 1, "A[] m < 2", "M"},
        {std::string(countingOn) + "progress { m; }\n", 0, "E<> P.C", "N"},
        {std::string(countingOn) + "progress { m; }\n", 1, "A[] m < 3", "M"},
    };
    for (const auto& c : cases) {
        const Options options = hullWithTrace(c.order, 1, false);
        EXPECT_EQ(verdicts(c.model, options, {c.query}).front(), c.letter)
            << describe(options) << ": " << c.query;
    }
}

// ---- random networks -------------------------------------------------------

// Draws from a seeded generator whose output the standard fixes, so that
// every platform builds the same networks.
class Draw
{
public:
    explicit Draw(uint32_t seed) : rng_(seed) {}
    int operator()(int lo, int hi) { return lo + int(rng_() % uint32_t(hi - lo + 1)); }
    bool chance(int percent) { return (*this)(1, 100) <= percent; }

private:
    std::mt19937 rng_;
};

struct Network
{
    std::string text;
    std::vector<std::string> queries;
};

// Three to five processes of two to four locations, each with a clock of its
// own that its guards mostly read; one or two bounded integers that edges
// test and update within their range; two binary channels and a broadcast
// channel; invariants, committed and urgent locations; and a progress
// measure in about a third of the networks. Broadcast receivers have no
// clock guards, which would rule out the deadlock queries.
Network randomNetwork(uint32_t seed)
{
    Draw draw(seed);
    const int processes = draw(3, 5);
    const int ints = draw(1, 2);
    const int top = draw(2, 3);
    std::vector<int> locations(std::size_t(processes), 0);
    std::ostringstream os;
    os << "clock";
    for (int p = 0; p < processes; ++p)
        os << (p ? ", x" : " x") << p;
    os << ";\n";
    for (int v = 0; v < ints; ++v)
        os << "int[0," << top << "] v" << v << ";\n";
    os << "chan a, b;\nbroadcast chan c;\n";

    for (int p = 0; p < processes; ++p) {
        const int n = locations[std::size_t(p)] = draw(2, 4);
        std::string committed, urgent;
        os << "process P" << p << "() {\n  state ";
        for (int l = 0; l < n; ++l) {
            os << (l ? ", L" : "L") << l;
            if (draw.chance(40)) {
                os << " { x" << p << " <= " << draw(2, 5) << " }";
            } else if (l > 0 && draw.chance(25)) {
                std::string& kind = draw.chance(50) ? committed : urgent;
                kind += (kind.empty() ? "L" : ", L") + std::to_string(l);
            }
        }
        os << ";\n";
        if (!committed.empty())
            os << "  commit " << committed << ";\n";
        if (!urgent.empty())
            os << "  urgent " << urgent << ";\n";
        os << "  init L0;\n  trans ";
        const int edges = draw(n, n + 3);
        for (int e = 0; e < edges; ++e) {
            const int from = e < n ? e : draw(0, n - 1);
            const int to = draw(0, n - 1);
            const std::string clock = "x" + std::to_string(draw.chance(75) ? p : draw(0, processes - 1));
            std::vector<std::string> clockGuards, guards, updates;
            if (draw.chance(50))
                clockGuards.push_back(clock + " >= " + std::to_string(draw(1, 4)));
            if (draw.chance(25))
                clockGuards.push_back(clock + " <= " + std::to_string(draw(2, 6)));
            if (draw.chance(40)) {
                static const char* const tests[] = {" < ", " == ", " != ", " >= "};
                guards.push_back("v" + std::to_string(draw(0, ints - 1)) + tests[draw(0, 3)] +
                                 std::to_string(draw(0, top)));
            }
            std::string sync;
            if (draw.chance(35)) {
                static const char* const syncs[] = {"a!", "a?", "b!", "b?", "c!", "c?"};
                sync = syncs[draw(0, 5)];
            }
            if (sync != "c?")
                guards.insert(guards.begin(), clockGuards.begin(), clockGuards.end());
            if (draw.chance(50))
                updates.push_back("x" + std::to_string(p) + " = 0");
            if (draw.chance(45)) {
                const std::string v = "v" + std::to_string(draw(0, ints - 1));
                updates.push_back(draw.chance(50)
                                      ? v + " = (" + v + " + 1) % " + std::to_string(top + 1)
                                      : v + " = " + std::to_string(draw(0, top)));
            }
            os << (e ? ",\n    L" : "L") << from << " -> L" << to << " {";
            for (std::size_t i = 0; i < guards.size(); ++i)
                os << (i ? " && " : " guard ") << guards[i];
            if (!guards.empty())
                os << ";";
            if (!sync.empty())
                os << " sync " << sync << ";";
            for (std::size_t i = 0; i < updates.size(); ++i)
                os << (i ? ", " : " assign ") << updates[i];
            if (!updates.empty())
                os << ";";
            os << " }";
        }
        os << ";\n}\n";
    }
    os << "system";
    for (int p = 0; p < processes; ++p)
        os << (p ? ", P" : " P") << p;
    os << ";\n";
    if (draw.chance(35))
        os << "progress { v" << draw(0, ints - 1) << "; }\n";

    Network network;
    network.text = os.str();
    auto location = [&](int p) {
        return "P" + std::to_string(p) + ".L" + std::to_string(draw(0, locations[std::size_t(p)] - 1));
    };
    auto anyLocation = [&] { return location(draw(0, processes - 1)); };
    auto value = [&] { return "v" + std::to_string(draw(0, ints - 1)); };
    const int timed = draw(0, processes - 1);
    network.queries = {
        "E<> " + anyLocation(),
        "E<> " + anyLocation() + " && " + anyLocation(),
        "E<> " + value() + " == " + std::to_string(draw(1, top)),
        "E<> " + location(timed) + " && x" + std::to_string(timed) + " > " + std::to_string(draw(1, 4)),
        "A[] not " + anyLocation(),
        "A[] " + value() + " <= " + std::to_string(draw(0, top - 1)),
        "E<> deadlock",
        "A[] not deadlock",
    };
    return network;
}

TEST(ConvexHullSearchWithTrace, DefiniteVerdictsOnRandomNetworksAgreeWithFullZones)
{
    // Each order with the default reduction and a query list of its own,
    // and with the aggressive reduction over a list that every query keeps.
    std::vector<Options> variants;
    for (int32_t order : {0, 1, 2}) {
        variants.push_back(hullWithTrace(order, 1, false));
        variants.push_back(hullWithTrace(order, 2, true));
    }
    int definite = 0;
    int total = 0;
    for (uint32_t seed = 0; seed < 20; ++seed) {
        const Network network = randomNetwork(seed);
        const std::vector<std::string> truth = verdicts(network.text, fullZones(), network.queries);
        for (const Options& options : variants) {
            // The random depth-first order draws from the model checker's
            // own sequence of seeds: the same draws every run.
            const std::vector<std::string> got = verdicts(network.text, options, network.queries);
            for (std::size_t i = 0; i < got.size(); ++i) {
                ++total;
                if (exact(got[i]))
                    ++definite;
                const bool approximate = got[i] == "M" || got[i] == "N";
                if (got[i] == truth[i] || (approximate && exact(truth[i])))
                    continue;
                ADD_FAILURE() << "seed " << seed << ", " << describe(options) << ": "
                              << network.queries[i] << " gives " << got[i] << ", full zones "
                              << truth[i] << "\n"
                              << network.text;
            }
        }
    }
    // A search that answered everything approximately would agree too.
    EXPECT_GT(definite, total / 2) << definite << " of " << total;
}

} // namespace
