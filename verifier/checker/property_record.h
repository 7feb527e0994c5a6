// One property of a query as the property builder finished it, and the kinds
// by which property compilation and the query builders tell properties apart.
#ifndef KORVEN_VERIFIER_CHECKER_PROPERTY_RECORD_H
#define KORVEN_VERIFIER_CHECKER_PROPERTY_RECORD_H

#include <cstdint>

#include "model/core/expression.h"

// The kind of a property, decided by the root node of its expression. The
// numbers are fixed: they travel in jobs and select the checker.
namespace PropertyKind {
enum : int32_t {
    AG = 0,                  // A[] p
    EF = 1,                  // E<> p
    EG = 2,                  // E[] p
    AF = 3,                  // A<> p
    LEADS_TO = 4,            // p --> q
    AG_STAR = 5,             // A[]* p, robust
    EF_STAR = 6,             // E<>* p, robust
    PROBA_BOX_GE = 7,        // Pr[..]([] p) >= r, hypothesis test
    PROBA_DIAMOND_GE = 8,    // Pr[..](<> p) >= r, hypothesis test
    PROBA_BOX = 9,           // Pr[..]([] p), estimation
    PROBA_DIAMOND = 10,      // Pr[..](<> p), estimation
    PROBA_CMP = 11,          // comparison of two probabilities
    PROBA_EXP = 12,          // expected maximum or minimum
    SIMULATE = 13,           // simulate[..]{e1, ...}
    SIMULATE_REACH = 14,     // simulate with an accepting predicate
    SUP = 40,                // sup{p}: e1, ...
    INF = 41,                // inf{p}: e1, ...
    SCENARIO = 43,           // a live sequence chart
    MITL = 44,               // MITL formula on random runs
};
}

struct PropertyRecord
{
    // Line of the query text where the property starts, counted from 1.
    int32_t line = 0;
    // Position of the record in its builder's list when it was added.
    int32_t index = 0;
    int32_t kind = PropertyKind::AG;
    // The whole property; its root node decides the kind.
    ZEPH::expr_t expression;
};

#endif
