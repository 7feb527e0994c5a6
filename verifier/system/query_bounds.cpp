#include "verifier/system/query_bounds.h"

#include "verifier/system/location.h"
#include "verifier/system/system.h"

QueryBounds::QueryBounds(System& system, const ExtrapolationInfo& query) : query_(query)
{
    // Without copies, or without a bound of its own, the query adds the same
    // bounds to every location and nothing else.
    if (!system.hasClockCopies() || query.equals(ExtrapolationInfo()))
        return;
    // The model's own constants never reach a loop that would move them
    // for ever, or it would take no symbolic query.
    const CopyGraph& copies = system.getCopyGraph();
    if (copies.unbounded(query))
        throw UnboundedCopyConstants();
    LocationTable& table = system.getLocationTable();
    const int32_t count = locationCount(table);
    closed_.resize(std::size_t(count));
    for (int32_t n = 0; n < count; ++n) {
        closed_[std::size_t(n)].merge(query);
        closed_[std::size_t(n)].merge(locationAt(table, n).getExtrapolationInfo());
    }
    system.closeOverClockCopies(
        [this](Location& location) -> ExtrapolationInfo& {
            return closed_[std::size_t(location.getNumber())];
        },
        copies.limits(&query));
}

ExtrapolationInfo QueryBounds::at(const Location& location) const
{
    ExtrapolationInfo info;
    if (!closed_.empty()) {
        info = closed_[std::size_t(location.getNumber())];
    } else {
        info.merge(query_);
        info.merge(location.getExtrapolationInfo());
    }
    return query_.forgotten().empty() ? info : info.without(query_.forgotten());
}

void QueryBounds::walk(System& system, ModelVisitor& visitor, const QueryBounds*& walking) const
{
    walking = this;
    try {
        system.accept(visitor);
    } catch (...) {
        walking = nullptr;
        throw;
    }
    walking = nullptr;
}
