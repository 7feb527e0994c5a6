// Stages that hold back every successor of the state being expanded and
// release them, once its expansion is over, in an order of their own: by
// estimated cost or at random. They sit ahead of a passed/waiting list that
// keeps its waiting states on a stack, so the successor released last is
// explored first.
//
// The search expands each state through an observable stage whose observer
// is the sorting stage: every successor of the state reaches put between the
// observer's before and after, and after releases them.
#ifndef KORVEN_VERIFIER_FILTERS_SORTING_FILTER_H
#define KORVEN_VERIFIER_FILTERS_SORTING_FILTER_H

#include <cstdint>
#include <vector>

#include "base/pipeline.h"
#include "base/random.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"

class FilterConfiguration;
struct StageSetup;

class SortingFilter : public pipeline::AbstractFilter<Successor, Successor>,
                      public pipeline::ObservableFilter<SymbolicState>::Observer
{
public:
    // Forgets what an earlier run cut short by an exception left behind.
    void start() override { discard(); }
    // True. A new expansion begins: successors still held belong to one that
    // an exception interrupted, and are dropped rather than released with
    // this state's.
    bool before(SymbolicState* state) override;

protected:
    // Returns the states of every held successor to their pool and empties
    // the buffer.
    virtual void discard() = 0;
};

// Releases the successors from the largest (cost, tie) to the smallest,
// where the cost is the pruning function's estimate and the tie a draw of
// the stage's generator made before it.
class CostSortingFilter : public SortingFilter
{
public:
    // The generator of the ties takes the sequence's next seed.
    explicit CostSortingFilter(base::SeedSequence& seeds) : random(seeds) {}
    CostSortingFilter(const CostSortingFilter&) = delete;
    CostSortingFilter& operator=(const CostSortingFilter&) = delete;
    ~CostSortingFilter() override { discard(); }

    // The estimate of the cost still to come; the registry's factory gives
    // the search context's.
    void setPruning(CostFunction estimate) { pruning = estimate; }
    // Holds the successor; true. Without a pruning function every cost is
    // 0 and the tie alone orders.
    bool put(Successor* successor) override;
    // Releases the held successors; the next stage's answers are not read.
    // Answers the answer it is given.
    bool after(bool answer) override;

private:
    struct Entry
    {
        int32_t cost;
        uint32_t tie;
        Successor successor;
    };

    void discard() override;

    std::vector<Entry> buffer;
    CostFunction pruning = nullptr;
    base::RandomGenerator random;
};

// Releases the successors in an order shuffled with the stage's generator.
class RandomSortingFilter : public SortingFilter
{
public:
    // The generator of the shuffles takes the sequence's next seed.
    explicit RandomSortingFilter(base::SeedSequence& seeds) : random(seeds) {}
    RandomSortingFilter(const RandomSortingFilter&) = delete;
    RandomSortingFilter& operator=(const RandomSortingFilter&) = delete;
    ~RandomSortingFilter() override { discard(); }

    // Holds the successor; true. Draws nothing.
    bool put(Successor* successor) override;
    // Shuffles (one draw per successor after the first) and releases them.
    bool after(bool answer) override;

private:
    void discard() override;

    std::vector<Successor> buffer;
    base::RandomGenerator random;
};

// Both seed their generator from the search context's sequence, which the
// registry must hold (a Bug otherwise).
pipeline::Connectable* createCostSortingFilter(FilterConfiguration* configuration,
                                               const char* name, const StageSetup& setup);
pipeline::Connectable* createRandomSortingFilter(FilterConfiguration* configuration,
                                                 const char* name, const StageSetup& setup);

#endif
