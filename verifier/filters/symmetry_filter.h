// Symmetry reduction over scalarsets: before a successor is stored, the
// elements of every scalarset are sorted by their processes' locations,
// their variables and the relations of their clocks, and their data are
// exchanged in the state to match, so that symmetric states which sort alike
// reach the list as one representative. The order is a heuristic: elements
// it cannot tell apart keep their index order, so two symmetric states may
// still be stored as two.
#ifndef KORVEN_VERIFIER_FILTERS_SYMMETRY_FILTER_H
#define KORVEN_VERIFIER_FILTERS_SYMMETRY_FILTER_H

#include <cstdint>
#include <vector>

#include "base/pipeline.h"
#include "dbm/fed.h"
#include "verifier/filters/scalarset/scalarset_info.h"
#include "verifier/system/successor.h"
#include "verifier/system/system.h"

class FilterConfiguration;
struct StageSetup;
class SymbolicState;

class SymmetryFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The system whose states the stage permutes, held counted.
    explicit SymmetryFilter(System* system) : system(system) {}
    // The scalar sets to permute, copied; the registry's factory gives the
    // search context's.
    void setScalarsets(const ScalarsetInfo& info);
    // Sizes the work arrays of the scalarsets configured by now.
    void start() override;
    // Takes a non-null successor. Each member of its zone after the first
    // leaves first, with a new state of the same discrete part; the incoming
    // state leaves last with the first member. Every state is canonicalised
    // on its own. Answers the or of the next stage's answers.
    bool put(Successor* successor) override;
    // Rewrites the state into its representative. The clocks are compared in
    // the zone's first member, which should be its only one. Bug when the
    // stage was not started for its scalarsets or has no system.
    void canonicalise(SymbolicState* state);

    const std::vector<Scalarset>& getScalarsets() const { return scalarsets; }

private:
    // Negative when element x sorts before element y, positive when after,
    // 0 when the order cannot tell them apart. cells are the state's integer
    // cells; matrix is the zone's single member of dimension n, null when the
    // zone has none.
    static int32_t compare(SymbolicState* state, const int32_t* cells, const Scalarset& scalarset,
                           const ScalarsetElement& x, const ScalarsetElement& y,
                           const dbm::entry_t* matrix, uint32_t n);
    // Moves the data of elements x and y into each other's place and renames
    // the values x and y held by the scalarset's variables.
    void exchange(SymbolicState* state, const Scalarset& scalarset, const ScalarsetElement& x,
                  const ScalarsetElement& y);

    std::vector<Scalarset> scalarsets;
    // One per scalarset, the identity between two canonicalisations.
    std::vector<std::vector<int32_t>> arrangements;
    SystemRef system;
};

pipeline::Connectable* createSymmetryFilter(FilterConfiguration* configuration, const char* name,
                                            const StageSetup& setup);

#endif
