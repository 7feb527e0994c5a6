// The recorded bound table: a few hundred generated networks (counters
// with rounds, round processes beside them, growth by rounds, clock
// differences, clock copies with and without an offset, large constants,
// every extrapolation) with the letter and the lines an engine answered to
// their sup and inf queries (bound_table/record.py wrote them). The engine
// may answer more strongly, never more weakly: an M may become a T, or an M
// line a tighter one, once the exact reachability queries confirm it; a T
// answer, an F, an E and every line of a T stay as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "tests/verifier/checker/quiet_job.h"

namespace bound_table_testing {

struct Query
{
    std::string text;
    std::string letter;
    std::vector<std::string> lines;
};

struct Network
{
    int32_t number = -1;
    int32_t extrapolation = 0;
    std::string model;
    std::vector<Query> queries;
};

std::vector<Network> readTable(const std::string& path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<Network> table;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("network ", 0) == 0) {
            table.emplace_back();
            table.back().number = std::stoi(line.substr(8));
            std::getline(in, line);
            table.back().extrapolation = std::stoi(line.substr(line.find(' ') + 1));
            std::getline(in, table.back().model);
        } else if (line.rfind("query ", 0) == 0 && !table.empty()) {
            Query q;
            q.text = line.substr(6);
            std::getline(in, q.letter);
            while (std::getline(in, line) && line != ".")
                q.lines.push_back(line);
            table.back().queries.push_back(q);
        } else {
            ADD_FAILURE() << "unreadable line of the table: " << line;
        }
    }
    return table;
}

const char* letterOf(int32_t result)
{
    switch (result) {
    case JobResult::HOLDS: return "T";
    case JobResult::DOES_NOT_HOLD: return "F";
    case JobResult::MAY_HOLD: return "M";
    case JobResult::MAY_NOT_HOLD: return "N";
    case JobResult::ERROR: return "E";
    default: return "?";
    }
}

// One model loaded as a client's session loads it, its queries asked on one
// checker, as a session asks them.
class Engine
{
public:
    Engine(const std::string& model, int32_t extrapolation)
    {
        EXPECT_EQ(buildSystemFromXmlBuffer(model, &system_, true), 0);
        EXPECT_FALSE(system_.hasErrors()) << model;
        Options options;
        options.extrapolation = Extrapolation(extrapolation);
        checker_ = new ModelChecker(&system_, options, base::processPageBlocks());
    }

    Query ask(const std::string& text)
    {
        Query answer{text, "?", {}};
        const PropertyBuilderRef builder = checker_->createPropertyBuilder();
        builder->parse(text.c_str());
        if (system_.hasErrors() || builder->getProperties().size() != 1) {
            system_.clearErrors();
            answer.letter = "error";
            return answer;
        }
        const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        try {
            checker_->check(job.get());
        } catch (const std::exception& e) {
            // A query the model refuses is an error reply.
            system_.clearErrors();
            answer.letter = "error";
            answer.lines = {std::string(e.what()) + "."};
            return answer;
        }
        answer.letter = letterOf(job->getResult());
        system_.clearErrors();
        system_.clearWarnings();
        if (answer.letter == "E")
            return answer;
        std::istringstream text2(checker_->getText());
        std::string line;
        std::getline(text2, line); // the heading
        while (std::getline(text2, line) && line != "\\")
            answer.lines.push_back(line);
        return answer;
    }

private:
    ZEPH::TimedAutomataSystem system_;
    ModelCheckerRef checker_;
};

// A bound line: the expression, its relation and its value ("inf" for a
// clock that grows without end, nothing for a condition never met).
struct Line
{
    std::string expression;
    std::string relation;
    std::optional<long long> value;
    bool infinite = false;
};

Line parseLine(const std::string& text)
{
    Line line;
    const std::size_t last = text.rfind(' ');
    if (text.substr(last + 1) == "???") {
        line.expression = text.substr(0, last);
        line.relation = "???";
        return line;
    }
    const std::size_t op = text.rfind(' ', last - 1);
    line.expression = text.substr(0, op);
    line.relation = text.substr(op + 1, last - op - 1);
    const std::string value = text.substr(last + 1);
    if (value == "inf")
        line.infinite = true;
    else
        line.value = std::stoll(value);
    return line;
}

// The condition of a sup or inf query, "true" where it has none.
std::string conditionOf(const std::string& query)
{
    const std::size_t open = query.find('{');
    if (open == std::string::npos || open > query.find(':'))
        return "true";
    return query.substr(open + 1, query.find('}') - open - 1);
}

bool isSup(const std::string& query) { return query.rfind("sup", 0) == 0; }

// Whether E<> (condition && expression relation value) holds, exactly.
bool reaches(Engine& engine, const std::string& condition, const std::string& expression,
             const std::string& relation, long long value)
{
    const Query q = engine.ask("E<> (" + condition + ") && " + expression + " " + relation + " " +
                               std::to_string(value));
    EXPECT_TRUE(q.letter == "T" || q.letter == "F") << q.text << ": " << q.letter;
    return q.letter == "T";
}

// Whether a T line the table holds as M is exact: reached, and nothing
// lies beyond it.
bool confirmed(Engine& engine, const std::string& query, const Line& line)
{
    const std::string p = conditionOf(query);
    const std::string& e = line.expression;
    if (line.relation == "???")
        return engine.ask("E<> " + p).letter == "F";
    if (line.infinite)
        return false;
    const long long v = *line.value;
    if (line.relation == "<=")
        return reaches(engine, p, e, ">=", v) && !reaches(engine, p, e, ">", v);
    if (line.relation == "<")
        return reaches(engine, p, e, ">", v - 1) && !reaches(engine, p, e, ">=", v);
    if (line.relation == ">=")
        return reaches(engine, p, e, "<=", v) && !reaches(engine, p, e, "<", v);
    if (line.relation == ">")
        return reaches(engine, p, e, "<", v + 1) && !reaches(engine, p, e, "<=", v);
    return false;
}

// Whether an M line holds whatever was missed: a sup at least, an inf at
// most the real one.
bool sound(Engine& engine, const std::string& query, const Line& line)
{
    const std::string p = conditionOf(query);
    if (line.relation == "???")
        return engine.ask("E<> " + p).letter == "F";
    if (line.infinite)
        return true;
    const long long v = *line.value;
    if (line.relation == "<=")
        return !reaches(engine, p, line.expression, ">", v);
    if (line.relation == "<")
        return !reaches(engine, p, line.expression, ">=", v);
    if (line.relation == ">=")
        return !reaches(engine, p, line.expression, "<", v);
    return !reaches(engine, p, line.expression, "<=", v);
}

// Where the bound lies as a number past which a sup (below which an inf)
// claims nothing: a smaller sup, a larger inf, is the stronger line.
long double reachOf(const Line& line, bool sup)
{
    if (line.infinite)
        return sup ? 1e30L : -1e30L;
    if (line.relation == "???")
        return sup ? -1e30L : 1e30L;
    const long double v = static_cast<long double>(*line.value);
    if (line.relation == "<")
        return v - 0.5L;
    if (line.relation == ">")
        return v + 0.5L;
    return v;
}

TEST(BoundTable, AnswersAsRecordedOrStronger)
{
    const std::vector<Network> table =
        readTable(std::string(KORVEN_SOURCE_DIR) + "/tests/verifier/checker/bound_table/networks.txt");
    ASSERT_GE(table.size(), 200u);
    for (const Network& net : table) {
        Engine engine(net.model, net.extrapolation);
        // The queries that confirm a line run under the abstraction that
        // decides reachability exactly, whatever the bound was asked under.
        std::optional<Engine> exact;
        auto confirming = [&]() -> Engine& {
            if (!exact)
                exact.emplace(net.model, 0);
            return *exact;
        };
        for (const Query& recorded : net.queries) {
            SCOPED_TRACE("network " + std::to_string(net.number) + ", extrapolation " +
                         std::to_string(net.extrapolation) + ": " + recorded.text);
            const Query now = engine.ask(recorded.text);
            if (now.letter == recorded.letter && now.lines == recorded.lines)
                continue;
            // Only an M may move, to a T or to tighter lines.
            if (recorded.letter != "M" || (now.letter != "T" && now.letter != "M") ||
                now.lines.size() != recorded.lines.size()) {
                ADD_FAILURE() << "now " << now.letter << ": " << testing::PrintToString(now.lines);
                continue;
            }
            for (std::size_t i = 0; i < now.lines.size(); ++i) {
                SCOPED_TRACE(recorded.lines[i] + " -> " + now.lines[i]);
                const Line was = parseLine(recorded.lines[i]);
                const Line is = parseLine(now.lines[i]);
                EXPECT_EQ(was.expression, is.expression);
                const bool sup = isSup(recorded.text);
                if (sup ? reachOf(is, sup) > reachOf(was, sup) : reachOf(is, sup) < reachOf(was, sup))
                    ADD_FAILURE() << "weaker than recorded";
                // A T line is exact; an M line still holds whatever was
                // missed. A clock's growth has no finite query.
                if (now.letter == "T" && !is.infinite) {
                    EXPECT_TRUE(confirmed(confirming(), recorded.text, is)) << "not confirmed";
                } else if (now.lines[i] != recorded.lines[i]) {
                    EXPECT_TRUE(sound(confirming(), recorded.text, is)) << "not sound";
                }
            }
        }
    }
}

} // namespace bound_table_testing
