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

// Passes the successors of [first, last) on, walking forwards or backwards.
// When the next stage raises, the successors not yet passed go back to
// their pool; the one it raised on is its own.
template <typename Iterator, typename Get>
void release(pipeline::Sink<Successor>* next, Iterator first, Iterator last, Get get)
{
    for (Iterator i = first; i != last; ++i) {
        try {
            next->put(&get(*i));
        } catch (...) {
            for (++i; i != last; ++i)
                SymbolicState::recycle(get(*i).state);
            throw;
        }
    }
}

} // namespace

bool CostSortingFilter::put(Successor* successor)
{
    if (!successor)
        return true;
    const uint32_t tie = random.uniformInt(UINT32_MAX);
    const int32_t cost = pruning ? pruning(successor->state) : 0;
    buffer.push_back(Entry{cost, tie, *successor});
    return true;
}

bool CostSortingFilter::after(bool answer)
{
    if (buffer.empty())
        return answer;
    std::sort(buffer.begin(), buffer.end(), [](const Entry& a, const Entry& b) {
        return a.cost < b.cost || (a.cost == b.cost && a.tie < b.tie);
    });
    try {
        release(next, buffer.rbegin(), buffer.rend(),
                [](Entry& e) -> Successor& { return e.successor; });
    } catch (...) {
        buffer.clear();
        throw;
    }
    buffer.clear();
    return answer;
}

void CostSortingFilter::discard()
{
    for (Entry& e : buffer)
        SymbolicState::recycle(e.successor.state);
    buffer.clear();
}

bool RandomSortingFilter::put(Successor* successor)
{
    if (successor)
        buffer.push_back(*successor);
    return true;
}

bool RandomSortingFilter::after(bool answer)
{
    const std::size_t n = buffer.size();
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t j = random.uniformInt(uint32_t(i));
        if (j != i)
            std::swap(buffer[i], buffer[j]);
    }
    try {
        release(next, buffer.begin(), buffer.end(), [](Successor& s) -> Successor& { return s; });
    } catch (...) {
        buffer.clear();
        throw;
    }
    buffer.clear();
    return answer;
}

void RandomSortingFilter::discard()
{
    for (Successor& s : buffer)
        SymbolicState::recycle(s.state);
    buffer.clear();
}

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
    stage->setPruning(configuration->context().pruning);
    return stage;
}

pipeline::Connectable* createRandomSortingFilter(FilterConfiguration* configuration, const char*,
                                                 const StageSetup&)
{
    return new RandomSortingFilter(seedsOf(configuration));
}
