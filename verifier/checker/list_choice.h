// The lists a search keeps its states in, chosen by the options and the
// compiled system of the registry's context. Registered by the model checker
// under "passed-list" and "passed-waiting-list".
#ifndef KORVEN_VERIFIER_CHECKER_LIST_CHOICE_H
#define KORVEN_VERIFIER_CHECKER_LIST_CHOICE_H

#include "base/pipeline.h"

class FilterConfiguration;

// By the representation option: a bit table for the under-approximation,
// convex hulls for the over-approximation, every zone otherwise. A
// representation the engine does not know is the client's option, not our
// fault: SystemException "Representation not supported".
pipeline::Connectable* createPassedList(FilterConfiguration* configuration, const char* name);
// As createPassedList, with the sweep-line variant when the model has
// progress measures (unless KORVEN_DISABLE_SWEEPLINE was set), configured with
// the waiting order of the search order: breadth first a queue, the depth
// first orders a stack, the optimal and distance orders a priority order.
// An unknown search order raises Bug "Order not supported" before the
// representation is looked at.
pipeline::Connectable* createPassedWaitingList(FilterConfiguration* configuration,
                                               const char* name);

#endif
