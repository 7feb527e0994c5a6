// Every diagnostic of a refused model names a place inside the text it is
// about: lines and columns count from 1, the range lies within the text part
// its path names, and it covers what the message is about. Each row is a
// model refused at load, received as a client sends it.
#include "../case_name.h"
#include "model_text.h"
#include "query_letters.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;

// The text parts of a one-template model: P has one location and a
// self-loop with the guard and the update.
struct Parts
{
    std::string declarations = "int n;";
    std::string parameters;
    std::string local;
    std::string guard;
    std::string update;
    std::string system = "system P;";

    std::string text() const
    {
        return document(declarations,
                        automaton("P", parameters, local, {{"A"}}, {{"A", "A", guard.c_str(), update.c_str()}}),
                        system);
    }

    // The text of the part at the element path, as the model has it.
    std::string at(const std::string& path) const
    {
        const std::map<std::string, std::string> parts = {
            {"/nta/declaration", declarations},
            {"/nta/template[1]/parameter", parameters},
            {"/nta/template[1]/declaration", local},
            {"/nta/template[1]/transition[1]/label[1]", guard.empty() ? update : guard},
            {"/nta/template[1]/transition[1]/label[2]", update},
            {"/nta/system", system},
        };
        const auto it = parts.find(path);
        return it == parts.end() ? "(no part " + path + ")" : it->second;
    }
};

struct Refused
{
    const char* title;
    Parts parts;
    const char* message;
    // What the range covers.
    const char* covered;
};

void PrintTo(const Refused& r, std::ostream* out) { *out << r.title; }

Parts declaring(const char* declarations)
{
    Parts p;
    p.declarations = declarations;
    return p;
}

Parts withLocal(const char* local)
{
    Parts p;
    p.local = local;
    return p;
}

Parts guarded(const char* declarations, const char* guard)
{
    Parts p;
    p.declarations = declarations;
    p.guard = guard;
    return p;
}

Parts updating(const char* update)
{
    Parts p;
    p.update = update;
    return p;
}

Parts instantiating(const char* parameters, const char* system)
{
    Parts p;
    p.parameters = parameters;
    p.system = system;
    return p;
}

const std::vector<Refused> refused = {
    {"realInitialisesBoundedInteger", declaring("int[0,3] boils = 1.5;"), "$Invalid_initialiser",
     "1.5"},
    {"realInitialisesConstant", declaring("const int N = 0.5;"), "$Invalid_initialiser", "0.5"},
    {"realInitialisesBoolean", declaring("bool b = 2.5;"), "$Invalid_initialiser", "2.5"},
    {"realInArrayInitialiser", declaring("int a[2] = {1, 2.5};"), "$Invalid_initialiser", "2.5"},
    {"realOnThirdLine", declaring("int n;\nint m;\nint[0,3] boils = 1.5;"),
     "$Invalid_initialiser", "1.5"},
    {"realInTemplateDeclaration", withLocal("int[0,3] k = 2.5;"), "$Invalid_initialiser", "2.5"},
    {"realAsIndex", guarded("int n[3];", "n[1.5] == 0"), "$Incompatible_type", "1.5"},
    {"realComparedWithInteger", guarded("int n;", "n == 1.5"), "$Type_error", "n == 1.5"},
    {"realAssignedToInteger", updating("n = 2.5"), "$Incompatible_types", "n = 2.5"},
    {"realAsArgument", instantiating("const int k", "Q = P(1.5); system Q;"),
     "$Incompatible_argument", "1.5"},
    {"realInSystemLine", instantiating("", "system P, 1.5;"),
     "$syntax_error: $unexpected real number", "1.5"},
    {"clockReferenceLeftFree", instantiating("clock &y", "system P;"),
     "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", "clock &y"},
    {"broadcastReferenceLeftFree", instantiating("const int[0,1] k, broadcast chan &c", "system P;"),
     "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", "broadcast chan &c"},
    {"arrayReferenceLeftFree", instantiating("int &a[2], const bool b", "system P;"),
     "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", "int &a[2]"},
};

// The diagnostics of the load's reply: path, the four numbers, message.
struct Diagnostic
{
    std::string path;
    int64_t line, column, endLine, endColumn;
    std::string message;
};

std::vector<Diagnostic> diagnostics(const std::string& reply)
{
    std::istringstream in(reply);
    std::vector<Diagnostic> found;
    for (std::string line; std::getline(in, line);) {
        if (line != "error" && line != "warning")
            continue;
        Diagnostic d;
        std::getline(in, d.path);
        std::string numbers;
        std::getline(in, numbers);
        std::istringstream(numbers) >> d.line >> d.column >> d.endLine >> d.endColumn;
        std::getline(in, d.message);
        // Bodies end with a dot.
        d.path.pop_back();
        d.message.pop_back();
        found.push_back(d);
    }
    return found;
}

// The characters from (line, column) to before (endLine, endColumn), or a
// note of what lies outside the text.
std::string covered(const std::string& text, const Diagnostic& d)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (lines.empty())
        lines.emplace_back();
    const auto offset = [&](int64_t line, int64_t column) -> int64_t {
        if (line < 1 || line > int64_t(lines.size()) || column < 1 ||
            column > int64_t(lines[std::size_t(line - 1)].size()) + 1)
            return -1;
        int64_t at = column - 1;
        for (int64_t l = 1; l < line; ++l)
            at += int64_t(lines[std::size_t(l - 1)].size()) + 1;
        return at;
    };
    const int64_t from = offset(d.line, d.column);
    const int64_t to = offset(d.endLine, d.endColumn);
    if (from < 0 || to < 0 || to < from)
        return "(outside the text: " + std::to_string(d.line) + " " + std::to_string(d.column) + " " +
               std::to_string(d.endLine) + " " + std::to_string(d.endColumn) + ")";
    return text.substr(std::size_t(from), std::size_t(to - from));
}

class DiagnosticPositions : public ::testing::TestWithParam<Refused>
{
};

TEST_P(DiagnosticPositions, LieInsideTheTextTheyAreAbout)
{
    const Refused& r = GetParam();
    const std::string reply = korven_test::session("newXMLSystem3\n" + r.parts.text() + ".\n");
    const std::vector<Diagnostic> found = diagnostics(reply);
    ASSERT_FALSE(found.empty()) << reply;
    EXPECT_EQ(found[0].message, r.message) << reply;
    for (const Diagnostic& d : found) {
        const std::string part = r.parts.at(d.path);
        const std::string text = covered(part, d);
        EXPECT_EQ(text.rfind("(outside", 0), std::string::npos) << text << " in " << d.path;
    }
    EXPECT_EQ(covered(r.parts.at(found[0].path), found[0]), r.covered) << reply;
}

INSTANTIATE_TEST_SUITE_P(Refused, DiagnosticPositions, ::testing::ValuesIn(refused),
                         korven_test::namedBy(&Refused::title));

// Three dice roll at a branchpoint; a counter hears six. A branchpoint is
// left at once by an edge drawn by weight, with no partner asked: the edge
// that sends six! there is refused where its label is, not ignored.
std::string dice(const char* sixAtBranch, const char* sixAfter)
{
    using korven_test::Place;
    using korven_test::Step;
    const std::vector<Place> places = {{"Roll"}, {"High"}, {"Low"}, {"Told"}, {"b", "", false, true}};
    std::vector<Step> steps = {{"Roll", "b"}, {"b", "Low", "", "", "", "5"}, {"High", "Told", "", "", sixAfter}};
    Step six{"b", "High"};
    six.sync = sixAtBranch;
    six.probability = "1";
    steps.push_back(six);
    return document("typedef int[0,2] id_t; broadcast chan six; int[0,3] sixes;",
                    automaton("Die", "const id_t i", "", places, steps) +
                        automaton("Counter", "", "", {{"W"}}, {{"W", "W", "sixes < 3", "sixes++", "six?"}}),
                    "system Die, Counter;");
}

TEST(BranchpointSynchronisation, IsRefusedWhereItIsWritten)
{
    const std::string reply = korven_test::session("newXMLSystem3\n" + dice("six!", "") + ".\n");
    const std::vector<Diagnostic> found = diagnostics(reply);
    ASSERT_EQ(found.size(), 1u) << reply;
    EXPECT_EQ(found[0].message, "$Synchronisation_is_not_allowed_on_an_edge_that_leaves_a_branchpoint");
    EXPECT_EQ(found[0].path, "/nta/template[1]/transition[4]/label[1]");
    EXPECT_EQ(covered("six!", found[0]), "six!");
    EXPECT_EQ(reply.substr(reply.size() - 4), ".\n0\n") << reply;
}

TEST(BranchpointSynchronisation, AfterTheDrawIsKept)
{
    const std::vector<std::string> letters = korven_test::queryLetters(
        "newXMLSystem3\n" + dice("", "six!") + ".\n",
        {"E<> sixes == 3", "E<> Die(0).Told && Die(1).Low", "A[] sixes <= 3"});
    EXPECT_EQ(letters, (std::vector<std::string>{"T", "T", "T"}));
}

}  // namespace
