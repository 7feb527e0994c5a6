/*
 * Turns bounds, matrices, constraint lists, zones and parts of federations into text on an output
 * stream. Matrices, entry lists and constraints format their bounds through printEntry, while
 * plain integers go through printValue. The variants for a C file wrap the matching stream printer
 * in a lambda and hand it to io::printToFile. The federation helpers write fragments and rely on
 * the caller for the order: head, matrices with separators between them, then tail, with the same
 * member count and style throughout.
 */
#include "dbm/print.h"

#include <string>
#include <vector>

#include "base/file_stream_buffer.h"
#include "dbm/dbm.h"

namespace dbm {

namespace {

// Compares the encoded entries, so two bounds with equal values but different strictness, such as
// <5 and <=5, are marked too. Both rows must hold n entries.
std::ostream& printRow(std::ostream& os, const entry_t* row, const entry_t* other, uint32_t n)
{
    for (uint32_t j = 0; j < n; ++j) {
        if (j != 0)
            os << '\t';
        printEntry(os, row[j]);
        if (row[j] != other[j])
            os << '*';
    }
    return os << '\n';
}

}  // namespace

std::ostream& printEntry(std::ostream& os, entry_t e)
{
    // The comparison sign goes out before the value is examined, so infinite and illegal entries
    // carry one as well.
    os << (isStrict(e) ? "<" : "<=");
    if (isInfinite(e))
        return os << "INF";
    if (boundValue(e) == -INF_VALUE)
        return os << "-INF";
    // Of the 32-bit values only -0x7fffffff and -0x80000000 lie below this limit.
    if (e < -0x7ffffffe)
        return os << "illegal";
    return os << boundValue(e);
}

void printEntryToFile(std::FILE* file, entry_t e)
{
    // The lambda refers to the parameters by reference, so it has to run before this function
    // returns.
    io::printToFile(file, [&](std::ostream& os) { printEntry(os, e); });
}

std::ostream& printValue(std::ostream& os, int32_t v)
{
    if (v == INF_VALUE)
        return os << "INF";
    if (v == -INF_VALUE)
        return os << "-INF";
    // Both infinities have returned by now, so what remains is either strictly between them and
    // printed as a number, or outside the range.
    if (v < -INF_VALUE || v > INF_VALUE)
        return os << "illegal";
    return os << v;
}

void printValueToFile(std::FILE* file, int32_t v)
{
    io::printToFile(file, [&](std::ostream& os) { printValue(os, v); });
}

std::ostream& printEntries(std::ostream& os, const entry_t* entries, uint32_t count)
{
    os << '[';
    for (uint32_t k = 0; k < count; ++k) {
        if (k != 0)
            os << ' ';
        printEntry(os, entries[k]);
    }
    return os << ']';
}

void printEntriesToFile(std::FILE* file, const entry_t* entries, uint32_t count)
{
    io::printToFile(file, [&](std::ostream& os) { printEntries(os, entries, count); });
}

std::ostream& printValues(std::ostream& os, const int32_t* values, uint32_t count)
{
    os << '[';
    for (uint32_t k = 0; k < count; ++k) {
        if (k != 0)
            os << ' ';
        printValue(os, values[k]);
    }
    return os << ']';
}

void printValuesToFile(std::FILE* file, const int32_t* values, uint32_t count)
{
    io::printToFile(file, [&](std::ostream& os) { printValues(os, values, count); });
}

std::ostream& printConstraints(std::ostream& os, const difference_t* constraints, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        if (k != 0)
            os << ' ';
        os << '(' << constraints[k].i << ")-(" << constraints[k].j << ')';
        printEntry(os, constraints[k].bound);
    }
    return os;
}

void printConstraintsToFile(std::FILE* file, const difference_t* constraints, uint32_t count)
{
    io::printToFile(file, [&](std::ostream& os) { printConstraints(os, constraints, count); });
}

std::ostream& writeConstraint(std::ostream& os, const difference_t& c)
{
    os << 'x' << c.i << "-x" << c.j;
    return printEntry(os, c.bound);
}

std::ostream& printMatrix(std::ostream& os, const entry_t* m, uint32_t n, const PrintStyle& style)
{
    // A null matrix or dimension zero writes nothing, not even the row prefix.
    if (!m || n == 0)
        return os;
    const char* const prefix = style.rowPrefix;
    for (uint32_t i = 0; i < n; ++i) {
        os << prefix;
        for (uint32_t j = 0; j < n; ++j) {
            printEntry(os, m[i * n + j]);
            os << '\t';
        }
        os << "\\\n";
    }
    return os;
}

void printMatrixToFile(std::FILE* file, const entry_t* m, uint32_t n, const PrintStyle& style)
{
    // Returning here leaves the file untouched for a null matrix, as io::printToFile is never
    // reached.
    if (!m)
        return;
    io::printToFile(file, [&](std::ostream& os) { printMatrix(os, m, n, style); });
}

std::ostream& printZone(std::ostream& os, const zone_t& z, const PrintStyle& style)
{
    // Emptiness is tested before the matrix is asked for.
    if (z.isEmpty())
        return os;
    return printMatrix(os, z.matrix(), z.dimension(), style);
}

std::ostream& printDiff(std::ostream& os, const entry_t* a, const entry_t* b, uint32_t n)
{
    os << "DBM diff " << n << 'x' << n << ":\n";
    if (n == 0)
        return os << '\n';
    // The matrices are printed one after the other with the roles swapped, so a differing entry is
    // starred in both blocks, each showing its own value.
    for (uint32_t i = 0; i < n; ++i)
        printRow(os, a + i * n, b + i * n, n);
    os << '\n';
    for (uint32_t i = 0; i < n; ++i)
        printRow(os, b + i * n, a + i * n, n);
    return os;
}

void printDiffToFile(std::FILE* file, const entry_t* a, const entry_t* b, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printDiff(os, a, b, n); });
}

std::ostream& printClosureCheck(std::ostream& os, const entry_t* m, uint32_t n)
{
    // Closure works in place, so it runs on a copy and m stays as the caller passed it for the
    // comparison.
    std::vector<entry_t> closed(m, m + size_t(n) * n);
    if (n != 0) {
        dbm_shortestPaths(closed.data(), n);
        // A negative diagonal entry after closure means the constraints contradict each other. The
        // warning has no line break, so the diff heading follows on the same line, and the diff is
        // still printed.
        if (dbm_hasNegativeDiagonal(closed.data(), n))
            os << "Warning: empty DBM! ";
    }
    return printDiff(os, m, closed.data(), n);
}

void printClosureCheckToFile(std::FILE* file, const entry_t* m, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printClosureCheck(os, m, n); });
}

// All nodes must hold n*n entries, since a node does not record its dimension. A null list gives
// just the two braces.
std::ostream& printMatrixList(std::ostream& os, const matrix_list_t* first, uint32_t n,
                              const PrintStyle& style)
{
    os << "{\n";
    for (const matrix_list_t* node = first; node; node = node->next) {
        if (node != first)
            os << '\n';
        printMatrix(os, node->matrix(), n, style);
    }
    return os << "}\n";
}

void printMatrixListToFile(std::FILE* file, const matrix_list_t* first, uint32_t n,
                           const PrintStyle& style)
{
    io::printToFile(file, [&](std::ostream& os) { printMatrixList(os, first, n, style); });
}

namespace detail {

std::ostream& printFederationHead(std::ostream& os, uint32_t n, uint32_t members,
                                  const PrintStyle& style)
{
    if (style.codeStyle) {
        os << "Fed(" << n << ") {";
        // With no members the head closes the brace itself, so the caller must not add a tail.
        if (members == 0)
            return os << '}';
        // The square bracket opens only for two or more members; printFederationTail tests the
        // same count to close it.
        if (members >= 2)
            os << "[\n" << style.rowPrefix;
        return os << " matrix\\\n";
    }
    if (members == 0)
        return os << "0 DBM " << n << 'x' << n << "{}";
    return os << members << (members == 1 ? " DBM " : " DBMs ") << n << 'x' << n << " {\n";
}

std::ostream& printFederationSeparator(std::ostream& os, const PrintStyle& style)
{
    return os << style.rowPrefix << (style.codeStyle ? ",matrix\\\n" : ",\n");
}

std::ostream& printFederationTail(std::ostream& os, uint32_t members, const PrintStyle& style)
{
    os << style.rowPrefix;
    if (style.codeStyle && members >= 2)
        return os << "]}";
    return os << '}';
}

std::ostream& printFederationOneClock(std::ostream& os, uint32_t members,
                                      const PrintStyle& style)
{
    // The code style closes its brace here, whereas the plain style leaves that to the tail.
    if (style.codeStyle)
        return os << "<=" << 0 << " }";
    os << "<=" << 0 << '\n';
    return printFederationTail(os, members, style);
}

}  // namespace detail

}  // namespace dbm

const char* dbm_relationName(dbm::relation_t r)
{
    // Codes 1 and 2 act as bits: 3 has both, superset and subset at once, hence equal. The
    // unsigned cast sends negative codes to the default case.
    switch (uint32_t(r)) {
    case 0:
        return "Different";
    case 1:
        return "Superset";
    case 2:
        return "Subset";
    case 3:
        return "Equal";
    default:
        return "Error";
    }
}
