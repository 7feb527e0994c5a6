// Text forms of bounds, matrices, constraint lists, zones and federations,
// for debugging output and for the constraint text the verifier prints.
//
// Every printer writes to an output stream; most also have a form for a C
// file, which writes the same text and flushes the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "dbm/constraints.h"
#include "dbm/zone.h"

namespace dbm {

// How the matrix and federation printers lay out their text; each call
// takes its own, the plain layout by default.
struct PrintStyle
{
    // Written at the start of every matrix row.
    const char* rowPrefix = "";
    // The "Fed(" layout of federations instead of the plain one.
    bool codeStyle = false;
};

// One node of a list of matrices: the n*n entries follow the link.
struct matrix_list_t
{
    const matrix_list_t* next;
    const entry_t* matrix() const { return reinterpret_cast<const entry_t*>(this + 1); }
};

// "<=5", "<3", "<INF", "<=-INF", "<=illegal".
std::ostream& printEntry(std::ostream& os, entry_t e);
void printEntryToFile(std::FILE* file, entry_t e);
// A plain value: "INF", "-INF", "illegal" or the number.
std::ostream& printValue(std::ostream& os, int32_t v);
void printValueToFile(std::FILE* file, int32_t v);
// "[e1 e2 ...]".
std::ostream& printEntries(std::ostream& os, const entry_t* entries, uint32_t count);
void printEntriesToFile(std::FILE* file, const entry_t* entries, uint32_t count);
std::ostream& printValues(std::ostream& os, const int32_t* values, uint32_t count);
void printValuesToFile(std::FILE* file, const int32_t* values, uint32_t count);
// "(1)-(0)<=5 (2)-(1)<3".
std::ostream& printConstraints(std::ostream& os, const difference_t* constraints, uint32_t count);
void printConstraintsToFile(std::FILE* file, const difference_t* constraints, uint32_t count);
// "x1-x0<=5".
std::ostream& writeConstraint(std::ostream& os, const difference_t& c);
// One row per line, entries followed by tabs, each row ended by a backslash.
std::ostream& printMatrix(std::ostream& os, const entry_t* m, uint32_t n,
                          const PrintStyle& style = {});
void printMatrixToFile(std::FILE* file, const entry_t* m, uint32_t n,
                       const PrintStyle& style = {});
// The zone's matrix; nothing for an empty zone.
std::ostream& printZone(std::ostream& os, const zone_t& z, const PrintStyle& style = {});
// Two matrices, the entries that differ marked with "*".
std::ostream& printDiff(std::ostream& os, const entry_t* a, const entry_t* b, uint32_t n);
void printDiffToFile(std::FILE* file, const entry_t* a, const entry_t* b, uint32_t n);
// The matrix against its closure: the entries closure tightens are marked.
std::ostream& printClosureCheck(std::ostream& os, const entry_t* m, uint32_t n);
void printClosureCheckToFile(std::FILE* file, const entry_t* m, uint32_t n);
std::ostream& printMatrixList(std::ostream& os, const matrix_list_t* first, uint32_t n,
                              const PrintStyle& style = {});
void printMatrixListToFile(std::FILE* file, const matrix_list_t* first, uint32_t n,
                           const PrintStyle& style = {});

namespace detail {
std::ostream& printFederationHead(std::ostream& os, uint32_t n, uint32_t members,
                                  const PrintStyle& style);
std::ostream& printFederationSeparator(std::ostream& os, const PrintStyle& style);
std::ostream& printFederationTail(std::ostream& os, uint32_t members, const PrintStyle& style);
std::ostream& printFederationOneClock(std::ostream& os, uint32_t members,
                                      const PrintStyle& style);
}  // namespace detail

// A federation (any type with dimension(), size() and a range of zone_t
// members): "0 DBM 2x2{}", "1 DBM 2x2 {...}" or, in the code style,
// "Fed(2) {}", "Fed(2) { matrix\...}".
template <typename Federation>
std::ostream& printFederation(std::ostream& os, const Federation& fed, const PrintStyle& style = {})
{
    const uint32_t n = fed.dimension();
    const uint32_t members = fed.size();
    detail::printFederationHead(os, n, members, style);
    if (members == 0)
        return os;
    if (n == 1)
        return detail::printFederationOneClock(os, members, style);
    bool first = true;
    for (const zone_t& z : fed) {
        if (!first)
            detail::printFederationSeparator(os, style);
        first = false;
        printZone(os, z, style);
    }
    return detail::printFederationTail(os, members, style);
}

}  // namespace dbm

const char* dbm_relationName(dbm::relation_t r);
