#ifndef KORVEN_VERIFIER_SYSTEM_QUERY_BOUNDS_H
#define KORVEN_VERIFIER_SYSTEM_QUERY_BOUNDS_H

#include <vector>

#include "verifier/system/extrapolation_info.h"

class Location;
class ModelVisitor;
class System;

// The bounds that hold in each location while a query is searched: the
// location's own and the query's. The query compares its clocks in every
// location; where the model copies clocks, its bounds also flow back through
// the copies as the model's own do, so that a clock copied into one the query
// compares keeps its value and constants up to the copy.
class QueryBounds
{
public:
    // Keeps a reference to query, which must outlive this object.
    QueryBounds(System& system, const ExtrapolationInfo& query);

    // A new info: the location's bounds with the query's.
    ExtrapolationInfo at(const Location& location) const;

    // Lets the system accept the visitor, with walking pointing at these
    // bounds while it does, so that the visitor reads each location's there.
    void walk(System& system, ModelVisitor& visitor, const QueryBounds*& walking) const;

private:
    const ExtrapolationInfo& query_;
    // By location number; only where the query's bounds flow through copies.
    std::vector<ExtrapolationInfo> closed_;
};

#endif
