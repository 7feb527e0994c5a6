// What every stage of one model checker's searches shares, typed: a stage
// is made with the context and reads what it needs from it when it starts.
// The model checker owns the context and fills it: the compilation's fields
// when it compiles, the query's when a query starts. The context outlives
// every stage made with it.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_SEARCH_CONTEXT_H
#define KORVEN_VERIFIER_CHECKER_COMMON_SEARCH_CONTEXT_H

#include <cstdint>
#include <vector>

#include "verifier/checker/common/cost_function.h"
#include "verifier/system/stop_token.h"

namespace base {
class PageBlockStore;
class SeedSequence;
}

class AbstractJob;
class CSS;
class DefaultStatisticsCollector;
class ScalarsetInfo;
class ExtrapolationInfo;
class System;
class TraceStore;
struct BoundRecord;
struct Options;

struct SearchContext
{
    SearchContext(base::PageBlockStore& pageBlocks, StopToken& stop) : pageBlocks(pageBlocks), stop(stop) {}
    SearchContext(const SearchContext&) = delete;
    SearchContext& operator=(const SearchContext&) = delete;

    // Of the model checker's maker: where the lists take their page blocks
    // and give them back.
    base::PageBlockStore& pageBlocks;

    // Requested to end the query under way; reset before each query. The
    // model checker's own, or the one whoever made it watches.
    StopToken& stop;

    // Of the model checker: its settings block, which never changes, and
    // the sequence its random generators take their seeds from.
    const Options* options = nullptr;
    base::SeedSequence* seeds = nullptr;

    // Of the compilation; null while the model checker holds none.
    System* system = nullptr;
    // The clock bounds of the queries the compilation serves.
    const ExtrapolationInfo* bounds = nullptr;
    // Where the searches record their steps; null when no trace is asked for.
    TraceStore* traceStore = nullptr;
    // The lower bound of the cost still to come, by which the lists prune
    // (null: no pruning), and the rank of the waiting states under an order
    // by priority.
    CostFunction pruning = nullptr;
    CostFunction priority = nullptr;
    // The scalar sets the symmetry reduction permutes.
    const ScalarsetInfo* scalarsets = nullptr;
    // Whether the lower/upper extrapolation keeps the two bounds of a clock
    // apart.
    bool lowerUpper = true;
    // Whether the model or the bounds constrain a difference of clocks.
    bool differenceConstraints = false;

    // Of the search being made: the colour state set its lists share; null
    // outside the making of a search.
    CSS* colourStates = nullptr;

    // Of the query under way; null between queries.
    AbstractJob* job = nullptr;
    DefaultStatisticsCollector* statistics = nullptr;
    // One record per bounded expression of a sup or inf query.
    BoundRecord* boundFeedback = nullptr;
    // Per bounded expression of a sup query: whether the search is to
    // record the graph of its states to prove that the expression's clock
    // grows by rounds. Null: no graph.
    const std::vector<uint8_t>* boundGrowth = nullptr;
    // Per bounded expression of a sup or inf query: whether the search
    // answers it, so that it looks for a proof of its clock's growth. Null:
    // every one.
    const std::vector<uint8_t>* boundAnswered = nullptr;
};

#endif
