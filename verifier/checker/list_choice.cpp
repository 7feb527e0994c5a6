#include "verifier/checker/list_choice.h"

#include <cstdint>

#include "base/exceptions.h"
#include "verifier/checker/common/keys.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/options.h"
#include "verifier/lists/bit_state_passed_waiting_list.h"
#include "verifier/lists/ch_passed_waiting_list.h"
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/lists/passed_list.h"
#include "verifier/lists/sweep_line_passed_waiting_list.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"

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

pipeline::Connectable* createPassedList(FilterConfiguration* configuration, const char*)
{
    switch (configuration->context().options->representation) {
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

pipeline::Connectable* createPassedWaitingList(FilterConfiguration* configuration, const char*)
{
    const SearchContext& context = configuration->context();
    const Options& options = *context.options;
    const int32_t order = waitingOrder(options.order);
    const bool sweepLine = !options.environment.sweeplineDisabled && context.system &&
                           !context.system->getProgressMeasures().empty();

    PassedWaitingList* list = nullptr;
    switch (options.representation) {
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
