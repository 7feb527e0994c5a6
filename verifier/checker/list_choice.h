// The lists a search keeps its states in, chosen by the options and the
// compiled system of the registry's context. Registered by the model checker
// under "passed-list" and "passed-waiting-list".
#ifndef KORVEN_VERIFIER_CHECKER_LIST_CHOICE_H
#define KORVEN_VERIFIER_CHECKER_LIST_CHOICE_H

#include "base/object.h"
#include "base/pipeline.h"

class CSS;
class CSSPassedList;
class CSSPassedWaitingList;
class FilterConfiguration;
struct StageSetup;
struct SearchContext;

// While it lives, the lists made for the context share one new colour state
// set, which only they keep: a search's lists are made in its scope. Bug
// when the context has no compiled system.
class SearchColourStates
{
public:
    explicit SearchColourStates(SearchContext& context);
    SearchColourStates(const SearchColourStates&) = delete;
    SearchColourStates& operator=(const SearchColourStates&) = delete;
    ~SearchColourStates();

private:
    SearchContext& context_;
    base::ObjectRef<CSS> css_;
};

// Gives a list made for the context what the context holds for it: the
// waiting order of the search order, the search's colour state set (one of
// the list's own outside a search), the system, the pruning cost and the
// priority. For lists of kinds of their own that the registry makes.
void setUpList(CSSPassedWaitingList& list, const SearchContext& context);
void setUpList(CSSPassedList& list, const SearchContext& context);

// By the representation option: a bit table for the under-approximation,
// convex hulls for the over-approximation, every zone otherwise. A
// representation the engine does not know is the client's option, not our
// fault: SystemException "Representation not supported".
pipeline::Connectable* createPassedList(FilterConfiguration* configuration, const char* name,
                                        const StageSetup& setup);
// As createPassedList, with the sweep-line variant when the model has
// progress measures (unless KORVEN_DISABLE_SWEEPLINE was set), set up as
// setUpList says; the waiting order of the search order is: breadth first
// a queue, the depth first orders a stack, the optimal and distance orders
// a priority order.
// An unknown search order raises Bug "Order not supported" before the
// representation is looked at.
pipeline::Connectable* createPassedWaitingList(FilterConfiguration* configuration,
                                               const char* name, const StageSetup& setup);

#endif
