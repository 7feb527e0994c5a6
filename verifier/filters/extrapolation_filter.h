// The extrapolation stages: each widens the zone of every successor beyond
// the largest clock constants that can still make a difference, so that a
// search over clocks reaches finitely many zones. A put changes the
// successor's zone in place and hands the same successor on; none drops one.
#ifndef KORVEN_VERIFIER_FILTERS_EXTRAPOLATION_FILTER_H
#define KORVEN_VERIFIER_FILTERS_EXTRAPOLATION_FILTER_H

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/pipeline.h"
#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "verifier/filters/active_clock_reduction_filter.h"
#include "verifier/system/successor.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/system.h"

class FilterConfiguration;
struct StageSetup;
class SymbolicState;

// The abstraction of one state's zone, without the pipeline around it.
class Extrapolator
{
public:
    virtual ~Extrapolator() = default;
    // Abstracts the zone, which belongs to the state, in place.
    virtual void extrapolate(SymbolicState* state, dbm::fed_t& zone) = 0;
    // The stage that extrapolates each successor put into it.
    virtual pipeline::Filter<Successor, Successor>& stage() = 0;
    // Under drift a zone with a member unbounded above also gets the region
    // beyond every bound: the robust searches let clocks drift apart.
    void setDrift(bool on) { drift = on; }

protected:
    bool drift = false;
};

// One array of maximal bounds for the whole model and properties, keeping
// every difference constraint exact; then the clocks inactive in the current
// locations are freed. Accepts models with constraints between clocks.
// The clock that measures a fastest trace is never compared and never
// reset; only its lower bound, the cost, counts. It loses its upper bounds,
// which would otherwise grow with every lap of a timed loop, so that the
// search ends: a zone reached later is then covered by one reached sooner.
class ExtrapolationFilter : public ActiveClockReductionFilter, public Extrapolator
{
public:
    using ActiveClockReductionFilter::ActiveClockReductionFilter;
    // The active clocks, then the bound array and the kept constraints, each
    // rebuilt from the current system and property bounds.
    void start() override;
    bool put(Successor* successor) override;
    void extrapolate(SymbolicState* state, dbm::fed_t& zone) override;
    pipeline::Filter<Successor, Successor>& stage() override { return *this; }

    std::span<const int32_t> getMaxBounds() const { return maxBounds; }
    std::span<const dbm::difference_t> getConstraints() const { return constraints; }

private:
    std::vector<dbm::difference_t> constraints;
    std::vector<int32_t> maxBounds;
    // The clock that measures the cost of a fastest trace, or -1.
    int32_t timeClock = -1;
    // One matrix, sized in start: where a shared zone is tried first.
    std::vector<dbm::entry_t> trial;
};

// No extrapolation of the model's clocks, only of the clock that measures
// the cost of a fastest trace (see ExtrapolationFilter). With no bounds to
// go beyond, drift adds nothing: the robust searches treat it as they treat
// a pipeline without extrapolation.
class TimeClockFilter final : public pipeline::AbstractFilter<Successor, Successor>, public Extrapolator
{
public:
    // The system names the clock; a stage without one cannot start.
    explicit TimeClockFilter(System* system) : system(system) {}
    void start() override;
    bool put(Successor* successor) override;
    void extrapolate(SymbolicState* state, dbm::fed_t& zone) override;
    pipeline::Filter<Successor, Successor>& stage() override { return *this; }

private:
    SystemRef system;
    int32_t timeClock = -1;
};

// The tables both local stages share: per location the clocks that have a
// bound there, in one array, and the scratch of the per-state arrays.
template <typename Entry>
struct LocationBounds
{
    std::vector<Entry> entries;
    // Location n's entries are entries[ranges[n].first .. ranges[n].second).
    std::vector<std::pair<uint32_t, uint32_t>> ranges;

    std::span<const Entry> of(int32_t location) const
    {
        if (location < 0 || std::size_t(location) >= ranges.size())
            return {};
        const auto [begin, end] = ranges[std::size_t(location)];
        return {entries.data() + begin, end - begin};
    }
};

// Maximal bounds per clock, taken for each state from its current
// locations. Refuses models and properties with constraints between clocks.
class LocalExtrapolationFilter : public pipeline::AbstractFilter<Successor, Successor>,
                                 private ModelVisitor,
                                 public Extrapolator
{
public:
    struct Entry
    {
        uint32_t clock;
        int32_t bound;
    };

    // The system whose clocks are extrapolated, held counted; a stage
    // without one cannot start.
    explicit LocalExtrapolationFilter(System* system);
    // The clock bounds of the queries, copied; read at the next start.
    void setBounds(const ExtrapolationInfo& info) { globalInfo = info; }
    // Rebuilds the location lists. Throws RuntimeException
    // "$Local_extrapolation_is_used_with_diagonal_constraints" at the first
    // location whose bounds, properties included, hold a difference
    // constraint; the lists of the locations before it stay. Bug without a
    // system.
    void start() override;
    bool put(Successor* successor) override;
    void extrapolate(SymbolicState* state, dbm::fed_t& zone) override;
    pipeline::Filter<Successor, Successor>& stage() override { return *this; }

    std::span<const Entry> getLocationBounds(int32_t location) const { return bounds.of(location); }

private:
    void visitLocation(Location& location) override;

    SystemRef system;
    LocationBounds<Entry> bounds;
    ExtrapolationInfo globalInfo;
    // The locations' bounds while start walks the system.
    const QueryBounds* walking = nullptr;
    uint32_t clockCount = 0;
    // One bound per clock, sized in start.
    std::vector<int32_t> maxima;
    // One matrix, sized in start: where a shared zone is tried first.
    std::vector<dbm::entry_t> trial;
};

// Separate maximal lower and upper bounds per clock, taken for each state
// from its current locations. With the lower/upper setting off the two
// are joined for every clock but "#tau", which then acts like the local
// stage elsewhere.
class LULocalExtrapolationFilter : public pipeline::AbstractFilter<Successor, Successor>,
                                   private ModelVisitor,
                                   public Extrapolator
{
public:
    struct Entry
    {
        uint32_t clock;
        int32_t lower;
        int32_t upper;
    };

    // As the local stage.
    explicit LULocalExtrapolationFilter(System* system);
    void setBounds(const ExtrapolationInfo& info) { globalInfo = info; }
    // Whether the bounds stay apart; read at the next start.
    void setLowerUpper(bool separate) { separateLowerUpper = separate; }
    // As the local stage.
    void start() override;
    bool put(Successor* successor) override;
    void extrapolate(SymbolicState* state, dbm::fed_t& zone) override;
    pipeline::Filter<Successor, Successor>& stage() override { return *this; }

    std::span<const Entry> getLocationBounds(int32_t location) const { return bounds.of(location); }

private:
    void visitLocation(Location& location) override;

    SystemRef system;
    LocationBounds<Entry> bounds;
    ExtrapolationInfo globalInfo;
    // The locations' bounds while start walks the system.
    const QueryBounds* walking = nullptr;
    uint32_t clockCount = 0;
    uint32_t processCount = 0;
    bool separateLowerUpper = true;
    // Lower bounds in the first clockCount words, upper in the second; sized
    // in start.
    std::vector<int32_t> maxima;
    // One matrix, sized in start: where a shared zone is tried first.
    std::vector<dbm::entry_t> trial;
};

pipeline::Connectable* createExtrapolationFilter(FilterConfiguration* configuration,
                                                 const char* name, const StageSetup& setup);
pipeline::Connectable* createLocalExtrapolationFilter(FilterConfiguration* configuration,
                                                      const char* name, const StageSetup& setup);
pipeline::Connectable* createLULocalExtrapolationFilter(FilterConfiguration* configuration,
                                                        const char* name, const StageSetup& setup);
pipeline::Connectable* createTimeClockFilter(FilterConfiguration* configuration, const char* name,
                                             const StageSetup& setup);

#endif
