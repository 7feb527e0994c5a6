#include "verifier/checker/list_choice.h"

#include <cstdint>

#include "base/exceptions.h"
#include "verifier/checker/common/keys.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/lists/bit_state_passed_waiting_list.h"
#include "verifier/lists/ch_passed_waiting_list.h"
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/lists/passed_list.h"
#include "verifier/lists/sweep_line_passed_waiting_list.h"
#include "verifier/system/exceptions.h"

namespace {

// The values of "verifier:STATE_ORDER".
constexpr int32_t queue = 0;
constexpr int32_t stack = 1;
constexpr int32_t priority = 2;

int32_t waitingOrder(SearchOrder searchOrder)
{
    switch (searchOrder) {
    case SearchOrder::breadthFirst:
        return queue;
    case SearchOrder::depthFirst:
    case SearchOrder::randomDepthFirst:
    case SearchOrder::costDepthFirst:
        return stack;
    case SearchOrder::lowestCost:
    case SearchOrder::targetDirected:
        return priority;
    default:
        throw Bug("Order not supported");
    }
}

[[noreturn]] void unknownRepresentation()
{
    throw SystemException("Representation not supported");
}

} // namespace

pipeline::Connectable* createPassedList(FilterConfiguration*, const char*)
{
    switch (activeOptions.representation) {
    case Representation::dbm:
    case Representation::compact:
        return CSSPassedList::create();
    case Representation::underApproximation:
        return BitStatePassedList::create();
    case Representation::overApproximation:
        return CHPassedList::create();
    default:
        unknownRepresentation();
    }
}

pipeline::Connectable* createPassedWaitingList(FilterConfiguration*, const char*)
{
    const int32_t order = waitingOrder(activeOptions.order);
    const bool sweepLine =
        !activeOptions.environment.sweeplineDisabled && activeSystem && !activeSystem->getProgressMeasures().empty();

    PassedWaitingList* list = nullptr;
    switch (activeOptions.representation) {
    case Representation::dbm:
    case Representation::compact:
        list = sweepLine ? static_cast<PassedWaitingList*>(CSSSweepLinePassedWaitingList::create())
                         : CSSPassedWaitingList::create();
        break;
    case Representation::underApproximation:
        list = CSSBitStateHashingPassedWaitingList::create();
        break;
    case Representation::overApproximation:
        list = sweepLine ? static_cast<PassedWaitingList*>(CHSweepLinePassedWaitingList::create())
                         : CHPassedWaitingList::create();
        break;
    default:
        unknownRepresentation();
    }
    // The list makes its own order from the value; the address need not
    // outlive the call.
    list->configure(keys::STATE_ORDER, &order);
    return list;
}
