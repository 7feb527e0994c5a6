// Frees, in the zone of every successor, the clocks that nothing ahead of the
// current locations compares before they are assigned again, so that states
// that differ only in such clocks get equal zones.
#ifndef KORVEN_VERIFIER_FILTERS_ACTIVE_CLOCK_REDUCTION_FILTER_H
#define KORVEN_VERIFIER_FILTERS_ACTIVE_CLOCK_REDUCTION_FILTER_H

#include <cstdint>
#include <span>
#include <vector>

#include "base/pipeline.h"
#include "verifier/system/successor.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/query_bounds.h"
#include "verifier/system/system.h"

class SymbolicState;

// Has no stage name of its own: the difference extrapolation derives from it
// and ends every put with this one's.
class ActiveClockReductionFilter : public pipeline::AbstractFilter<Successor, Successor>,
                                   private ModelVisitor
{
public:
    // The system whose clocks are reduced, held counted; a stage without
    // one cannot start.
    explicit ActiveClockReductionFilter(System* system);
    // The clock bounds of the queries, copied; read at the next start.
    void setBounds(const ExtrapolationInfo& bounds) { globalInfo = bounds; }
    // Builds the active clocks of every location from the system
    // and property bounds, dropping what an earlier start built. Throws Bug
    // without a system, or when a bound names a clock the system lacks.
    void start() override;
    // Frees the inactive clocks of the successor's zone in place and hands
    // the same successor on.
    bool put(Successor* successor) override;

    // flags[c] for every clock of the system: set when the clock is active in
    // the state's current locations (the reference clock and "#tau" always).
    void collectActiveClocks(const SymbolicState* state, uint8_t* flags) const;
    // Each location, in the order of the system's table: its name, ":", a
    // tab before each active clock's name, and a line end; to standard error.
    void printActiveClocks() const;

    // The active clocks of a location, ascending; empty before start.
    std::span<const uint32_t> getActiveClocks(int32_t location) const;

protected:
    // The system; throws Bug when the stage has none.
    System& startedSystem() const;
    // What start does, with the bounds of the locations at hand.
    void startWith(const QueryBounds& bounds);
    const ExtrapolationInfo& getGlobalInfo() const { return globalInfo; }
    System* getSystem() const { return system.get(); }
    uint32_t getClockCount() const { return clockCount; }

private:
    void visitLocation(Location& location) override;

    ExtrapolationInfo globalInfo;
    SystemRef system;
    uint32_t clockCount = 0;
    // The locations' bounds while start walks the system.
    const QueryBounds* walking = nullptr;
    // The sets of all locations in one array: location n's clocks are
    // clocks[ranges[n].first .. ranges[n].second), so a put reads one short
    // run per process.
    std::vector<uint32_t> clocks;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    // One flag per clock, sized in start: the put's scratch.
    std::vector<uint8_t> flags;
};

#endif
