/*
 * Checks the exact text that the dbm printers write for bounds, constraints, matrices, closure
 * checks, matrix lists and federations, and the names given to relations. A stream printer runs in
 * a lambda passed to text, a C-file printer in one passed to fileText; both helpers return what
 * was written as a string. Where both variants are tested, they are held to the same expected
 * text. Tabs, backslashes and line ends are part of that text, so a change in layout fails here.
 */
#include "dbm/print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dbm/fed.h"
#include "zone_test_support.h"

using dbm::entry_t;
using dbm::zone_t;
using zonetest::le;
using zonetest::ls;
using zonetest::Matrix;
using zonetest::zoneOf;

namespace {

template <typename Print>
std::string text(Print print)
{
    std::ostringstream os;
    print(os);
    return os.str();
}

// What a C-file printer writes.
std::string fileText(const std::function<void(std::FILE*)>& print)
{
    std::FILE* file = std::tmpfile();
    print(file);
    // The file is open for both writing and reading, and C requires a reposition between the two.
    // Without it the reads would also start at the end of the output.
    std::rewind(file);
    std::string s;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(file)) != EOF;)
        s += char(c);
    std::fclose(file);
    return s;
}

// Any range of zones with a dimension serves as a federation.
struct Members
{
    // Kept apart from the zones so that a federation without zones still has a dimension to print.
    uint32_t dim;
    std::vector<zone_t> zones;
    uint32_t dimension() const { return dim; }
    uint32_t size() const { return uint32_t(zones.size()); }
    auto begin() const { return zones.begin(); }
    auto end() const { return zones.end(); }
};

TEST(Printers, EncodedBoundsAndPlainValues)
{
    // An entry is twice its value, plus one if the bound is non-strict. So -0x7ffffffd is 2 *
    // -0x3fffffff + 1 and prints as <=-INF, while -0x7fffffff is 2 * -0x40000000 + 1, one value
    // past -INF, and prints as illegal behind its sign.
    const struct
    {
        entry_t entry;
        const char* text;
    } entries[] = {
        {dbm::INF, "<INF"},   {0x7fffffff, "<=INF"},     {-0x7ffffffe, "<-INF"},
        {-0x7ffffffd, "<=-INF"}, {-0x7fffffff, "<=illegal"}, {1, "<=0"},
        {0, "<0"},            {le(5), "<=5"},            {ls(-3), "<-3"},
    };
    for (const auto& c : entries) {
        EXPECT_EQ(text([&](std::ostream& os) { dbm::printEntry(os, c.entry); }), c.text);
        EXPECT_EQ(fileText([&](std::FILE* f) { dbm::printEntryToFile(f, c.entry); }), c.text);
    }
    // Plain values carry no strictness bit: 0x3fffffff is infinity itself, and the next value
    // outwards on either side is illegal.
    const struct
    {
        int32_t value;
        const char* text;
    } values[] = {
        {0x3fffffff, "INF"}, {-0x3fffffff, "-INF"}, {0x40000000, "illegal"},
        {-0x40000000, "illegal"}, {-7, "-7"},
    };
    for (const auto& c : values)
        EXPECT_EQ(text([&](std::ostream& os) { dbm::printValue(os, c.value); }), c.text);

    const entry_t list[] = {le(1), dbm::INF};
    const int32_t plain[] = {4, 0x3fffffff};
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printEntries(os, list, 2); }), "[<=1 <INF]");
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printEntries(os, list, 0); }), "[]");
    EXPECT_EQ(fileText([&](std::FILE* f) { dbm::printValuesToFile(f, plain, 2); }), "[4 INF]");
}

TEST(Printers, Constraints)
{
    const dbm::difference_t cs[] = {{1, 0, le(5)}, {2, 1, ls(3)}};
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printConstraints(os, cs, 2); }), "(1)-(0)<=5 (2)-(1)<3");
    EXPECT_EQ(fileText([&](std::FILE* f) { dbm::printConstraintsToFile(f, cs, 2); }),
              "(1)-(0)<=5 (2)-(1)<3");
    // The raw bound 11 is 2 * 5 + 1, hence <=5.
    EXPECT_EQ(text([&](std::ostream& os) { dbm::writeConstraint(os, {1, 0, 11}); }), "x1-x0<=5");
    EXPECT_EQ(text([&](std::ostream& os) { dbm::writeConstraint(os, {0, 2, dbm::INF}); }), "x0-x2<INF");
}

TEST(Printers, MatricesAndZones)
{
    const Matrix m = zoneOf(2, {{1, 0, le(3)}});
    // Each entry is followed by a tab and each row by a backslash, the last row included.
    const std::string plain = "<=0\t<=0\t\\\n<=3\t<=0\t\\\n";
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printMatrix(os, m.data(), 2); }), plain);
    EXPECT_EQ(fileText([&](std::FILE* f) { dbm::printMatrixToFile(f, m.data(), 2); }), plain);
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printMatrix(os, nullptr, 2); }), "");
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printMatrix(os, m.data(), 0); }), "");
    EXPECT_EQ(fileText([&](std::FILE* f) { dbm::printMatrixToFile(f, nullptr, 2); }), "");

    const dbm::PrintStyle indented{"  "};
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printZone(os, zone_t(m.data(), 2), indented); }),
              "  <=0\t<=0\t\\\n  <=3\t<=0\t\\\n");
    // A zone made from a dimension alone prints nothing, not even the prefix.
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printZone(os, zone_t(2), indented); }), "");
    // The prefix was the call's only.
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printZone(os, zone_t(m.data(), 2)); }), plain);
}

TEST(Printers, DifferencesAndClosureCheck)
{
    const Matrix a = zoneOf(2, {{1, 0, le(3)}});
    const Matrix b = zoneOf(2, {{1, 0, le(4)}});
    // The star marks the differing entry in both matrices. Unlike printMatrix, a row here ends
    // without a tab or backslash.
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printDiff(os, a.data(), b.data(), 2); }),
              "DBM diff 2x2:\n"
              "<=0\t<=0\n<=3*\t<=0\n\n"
              "<=0\t<=0\n<=4*\t<=0\n");
    const std::string same = text([&](std::ostream& os) { dbm::printDiff(os, a.data(), a.data(), 2); });
    EXPECT_EQ(same.find('*'), std::string::npos);
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printDiff(os, a.data(), b.data(), 0); }), "DBM diff 0x0:\n\n");

    // x <= 3, y - x <= 1, y unbounded above: closure bounds y by 4.
    Matrix open = zonetest::unconstrained(3);
    // With three columns, index 3 is row 1, column 0: the upper bound of x.
    open[3] = le(3);
    open[2 * 3 + 1] = le(1);
    // The matrix as given shows y unbounded and its closure shows 3 + 1 = 4, so both spellings
    // carry a star. The zone has points, hence no warning.
    const std::string check = text([&](std::ostream& os) { dbm::printClosureCheck(os, open.data(), 3); });
    EXPECT_NE(check.find("<INF*"), std::string::npos);
    EXPECT_NE(check.find("<=4*"), std::string::npos);
    EXPECT_EQ(check.find("Warning"), std::string::npos);

    Matrix empty = zonetest::unconstrained(2);
    // x >= 5 and x <= 3 add up to -2 around the cycle, so closing finds the zone empty.
    empty[1] = le(-5);
    empty[2] = le(3);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(fileText([&](std::FILE* f) { dbm::printClosureCheckToFile(f, empty.data(), 2); })
                  .rfind("Warning: empty DBM! DBM diff 2x2:\n", 0),
              0u);
}

TEST(Printers, MatrixLists)
{
    // The printer receives only the address of the link, so the entries have to follow it directly
    // in the node.
    struct Node
    {
        dbm::matrix_list_t link;
        entry_t m[1];
    } second{{nullptr}, {le(0)}}, first{{&second.link}, {le(0)}};
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printMatrixList(os, &first.link, 1); }),
              "{\n<=0\t\\\n\n<=0\t\\\n}\n");
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printMatrixList(os, nullptr, 1); }), "{\n}\n");
}

TEST(Printers, Federations)
{
    const Matrix a = zoneOf(2, {{1, 0, le(3)}});
    // x >= 1 without an upper bound, so this matrix shows a negative and an infinite entry.
    const Matrix b = zoneOf(2, {{0, 1, le(-1)}});
    const std::string ma = "<=0\t<=0\t\\\n<=3\t<=0\t\\\n";
    const std::string mb = "<=0\t<=-1\t\\\n<INF\t<=0\t\\\n";
    const Members none{2, {}};
    const Members one{2, {zone_t(a.data(), 2)}};
    const Members two{2, {zone_t(a.data(), 2), zone_t(b.data(), 2)}};
    const Members clockless{1, {zone_t::dimensionOne()}};
    const Members clocklessTwo{1, {zone_t::dimensionOne(), zone_t::dimensionOne()}};
    // The plain style counts the zones and uses the plural from two on. The code style gives the
    // dimension and opens a square bracket only for more than one zone.
    const struct
    {
        const Members* fed;
        bool codeStyle;
        std::string text;
    } cases[] = {
        {&none, false, "0 DBM 2x2{}"},
        {&one, false, "1 DBM 2x2 {\n" + ma + "}"},
        {&two, false, "2 DBMs 2x2 {\n" + ma + ",\n" + mb + "}"},
        {&clockless, false, "1 DBM 1x1 {\n<=0\n}"},
        {&none, true, "Fed(2) {}"},
        {&one, true, "Fed(2) { matrix\\\n" + ma + "}"},
        {&two, true, "Fed(2) {[\n matrix\\\n" + ma + ",matrix\\\n" + mb + "]}"},
        {&clocklessTwo, true, "Fed(1) {[\n matrix\\\n<=0 }"},
    };
    for (const auto& c : cases) {
        const dbm::PrintStyle style{"", c.codeStyle};
        EXPECT_EQ(text([&](std::ostream& os) { dbm::printFederation(os, *c.fed, style); }), c.text);
    }

    // The engine's federations print the same way.
    const dbm::fed_t fed(zone_t(a.data(), 2));
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printFederation(os, fed); }), "1 DBM 2x2 {\n" + ma + "}");
    EXPECT_EQ(text([&](std::ostream& os) { dbm::printFederation(os, dbm::fed_t(3)); }), "0 DBM 3x3{}");
}

TEST(Printers, RelationNames)
{
    // Superset is bit 1 and subset bit 2, so both together, 3, mean equal. Values outside 0 to 3
    // give Error.
    const struct
    {
        dbm::relation_t relation;
        const char* name;
    } cases[] = {{0, "Different"}, {1, "Superset"}, {2, "Subset"}, {3, "Equal"}, {4, "Error"}, {-1, "Error"}};
    for (const auto& c : cases)
        EXPECT_STREQ(dbm_relationName(c.relation), c.name);
}

}  // namespace
