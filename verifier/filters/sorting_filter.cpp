/*
 * Holds back a round of successors and passes them on in another order, either by cost with random
 * ties or fully shuffled. before() empties the buffer, put() moves successors into it, and after()
 * orders and releases them and returns the answer it was given. Nothing reaches the next stage
 * until after() runs.
 */
#include "verifier/filters/sorting_filter.h"

#include <algorithm>
#include <utility>

#include "base/exceptions.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/symbolic_state.h"

bool SortingFilter::before(SymbolicState*)
{
    discard();
    return true;
}

namespace {

// Passes the held successors of [first, last) on, walking forwards or
// backwards, then empties the buffer. When the next stage raises, the
// successors not yet passed go back to their pool with the buffer.
template <typename Buffer, typename Iterator, typename Get>
void release(pipeline::Sink<Successor>* next, Buffer& buffer, Iterator first, Iterator last,
             Get get)
{
    struct Empty
    {
        Buffer& buffer;
        ~Empty() { buffer.clear(); }
    } empty{buffer};
    for (Iterator i = first; i != last; ++i) {
        // Passed from a record of its own, so that a state no stage takes
        // goes back now, not with the buffer.
        Successor successor = std::move(get(*i));
        // The answer is not looked at, so one refused successor does not stop the rest.
        next->put(&successor);
    }
}

} // namespace

bool CostSortingFilter::put(Successor* successor)
{
    if (!successor)
        return true;
    const uint32_t tie = random.uniformInt(UINT32_MAX);
    // Without a pruning function the costs are all 0 and the random tie alone sets the order. The
    // cost must be read before take() moves the state into the buffer.
    const int32_t cost = pruning ? pruning(successor->state.get()) : 0;
    buffer.push_back(
        Entry{cost, tie, {successor->state.take(), successor->transition, successor->condition}});
    return true;
}

bool CostSortingFilter::after(bool answer)
{
    if (buffer.empty())
        return answer;
    std::sort(buffer.begin(), buffer.end(), [](const Entry& a, const Entry& b) {
        return a.cost < b.cost || (a.cost == b.cost && a.tie < b.tie);
    });
    // Sorted upwards but walked backwards, so costs 1, 3, 2 leave as 3, 2, 1 and the cheapest
    // comes last.
    release(next, buffer, buffer.rbegin(), buffer.rend(),
            [](Entry& e) -> Successor& { return e.successor; });
    return answer;
}

void CostSortingFilter::discard() { buffer.clear(); }

bool RandomSortingFilter::put(Successor* successor)
{
    if (successor)
        buffer.push_back(
            Successor{successor->state.take(), successor->transition, successor->condition});
    return true;
}

bool RandomSortingFilter::after(bool answer)
{
    const std::size_t n = buffer.size();
    // A Fisher-Yates shuffle from the front: entry i changes places with a drawn entry j, or stays
    // if j equals i. Fewer than two entries draw nothing.
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t j = random.uniformInt(uint32_t(i));
        if (j != i)
            std::swap(buffer[i], buffer[j]);
    }
    release(next, buffer, buffer.begin(), buffer.end(), [](Successor& s) -> Successor& { return s; });
    return answer;
}

void RandomSortingFilter::discard() { buffer.clear(); }

namespace {

base::SeedSequence& seedsOf(FilterConfiguration* configuration)
{
    if (!configuration || !configuration->context().seeds)
        throw Bug("A sorting stage needs a sequence of seeds");
    return *configuration->context().seeds;
}

} // namespace

pipeline::Connectable* createCostSortingFilter(FilterConfiguration* configuration, const char*,
                                               const StageSetup&)
{
    auto* stage = new CostSortingFilter(seedsOf(configuration));
    // seedsOf() has already thrown if the configuration is null, so it can be dereferenced here;
    // an empty pruning function is accepted.
    stage->setPruning(configuration->context().pruning);
    return stage;
}

pipeline::Connectable* createRandomSortingFilter(FilterConfiguration* configuration, const char*,
                                                 const StageSetup&)
{
    return new RandomSortingFilter(seedsOf(configuration));
}
