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

int32_t waitingOrder(int32_t searchOrder)
{
    switch (searchOrder) {
    case 0:
        return queue;
    case 1:
    case 2:
    case 4:
        return stack;
    case 3:
    case 5:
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
    case 0:
    case 1:
        return CSSPassedList::create();
    case 2:
        return BitStatePassedList::create();
    case 3:
        return CHPassedList::create();
    default:
        unknownRepresentation();
    }
}

pipeline::Connectable* createPassedWaitingList(FilterConfiguration*, const char*)
{
    const int32_t order = waitingOrder(activeOptions.order);
    const bool sweepLine =
        !sweeplineDisabled && activeSystem && !activeSystem->getProgressMeasures().empty();

    PassedWaitingList* list = nullptr;
    switch (activeOptions.representation) {
    case 0:
    case 1:
        list = sweepLine ? static_cast<PassedWaitingList*>(CSSSweepLinePassedWaitingList::create())
                         : CSSPassedWaitingList::create();
        break;
    case 2:
        list = CSSBitStateHashingPassedWaitingList::create();
        break;
    case 3:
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
