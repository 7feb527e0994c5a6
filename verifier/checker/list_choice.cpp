/*
 * Turns the search options into passed and waiting lists ready for use. The representation picks
 * the list class, the search order picks the waiting order, and progress measures can switch to a
 * sweep-line class. Both factories read the shared context, so a SearchColourStates should be
 * alive while the lists of one search are made. The finished list is returned as a raw pointer
 * that the caller takes over.
 */
#include "verifier/checker/list_choice.h"

#include <cstdint>
#include <memory>

#include "base/exceptions.h"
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

// randomDepthFirst and costDepthFirst give the same stack as depthFirst, so this value does not
// tell them apart. An order without a case raises Bug rather than falling back to a queue.
WaitingOrder waitingOrder(SearchOrder searchOrder)
{
    switch (searchOrder) {
    case SearchOrder::breadthFirst:
        return WaitingOrder::queue;
    case SearchOrder::depthFirst:
    case SearchOrder::randomDepthFirst:
    case SearchOrder::costDepthFirst:
        return WaitingOrder::stack;
    case SearchOrder::lowestCost:
    case SearchOrder::targetDirected:
        return WaitingOrder::priority;
    default:
        throw Bug("Order not supported");
    }
}

// noreturn lets a default branch that calls this end a pointer-returning function without a return
// statement.
[[noreturn]] void unknownRepresentation()
{
    throw SystemException("Representation not supported");
}

// The search's set, or one of the list's own when it is made outside a
// search (null without a system to make one for).
base::ObjectRef<CSS> colourStatesFor(const SearchContext& context)
{
    if (context.colourStates)
        return context.colourStates;
    if (!context.system)
        return nullptr;
    // Made anew on each call, so two lists set up outside a SearchColourStates scope do not share
    // a set. The flag is true for compact alone; dbm and overApproximation pass false.
    return new CSS(context.system, context.options->representation == Representation::compact,
                   context.pageBlocks);
}

} // namespace

SearchColourStates::SearchColourStates(SearchContext& context) : context_(context)
{
    if (!context.system)
        throw Bug("A search cannot be made without a compiled system");
    css_ = new CSS(context.system, context.options->representation == Representation::compact,
                   context.pageBlocks);
    // The context gets a plain pointer, while css_ holds the reference that keeps the set alive
    // for the scope.
    context.colourStates = css_.get();
}

// The body runs before css_ is released, so the context does not point to a set that is already
// gone. It stores null and not an earlier value, so a context takes one such scope at a time.
SearchColourStates::~SearchColourStates() { context_.colourStates = nullptr; }

void setUpList(CSSPassedWaitingList& list, const SearchContext& context)
{
    // The local reference keeps a newly made set alive while its raw pointer is handed to the
    // list.
    const base::ObjectRef<CSS> css = colourStatesFor(context);
    list.setWaitingOrder(waitingOrder(context.options->order));
    list.setColourStates(css.get());
    list.setSystem(context.system);
    list.setPruning(context.pruning);
    list.setPriority(context.priority);
}

void setUpList(CSSPassedList& list, const SearchContext& context)
{
    // A passed list has no waiting part, so order, pruning and priority have no place here.
    const base::ObjectRef<CSS> css = colourStatesFor(context);
    list.setColourStates(css.get());
}

pipeline::Connectable* createPassedList(FilterConfiguration* configuration, const char*,
                                        const StageSetup&)
{
    const SearchContext& context = configuration->context();
    switch (context.options->representation) {
    case Representation::dbm:
    case Representation::compact: {
        // Until release, the unique_ptr frees the list if setting it up raises.
        std::unique_ptr<CSSPassedList> list(CSSPassedList::create());
        setUpList(*list, context);
        return list.release();
    }
    case Representation::underApproximation: {
        // The bit table takes its size from the hashsize option and is given no colour state set.
        std::unique_ptr<BitStatePassedList> list(BitStatePassedList::create(context.pageBlocks));
        list->setPassedSize(context.options->hashsize);
        return list.release();
    }
    case Representation::overApproximation: {
        std::unique_ptr<CHPassedList> list(CHPassedList::create());
        setUpList(*list, context);
        return list.release();
    }
    default:
        unknownRepresentation();
    }
}

namespace {

// Sets the same five things as setUpList, on the list's own type, so both sweep-line classes go
// through one body. Taking the unique_ptr by value means a raise in here frees the list.
template <typename List>
List* setUpSweepLine(std::unique_ptr<List> list, const SearchContext& context)
{
    const base::ObjectRef<CSS> css = colourStatesFor(context);
    list->setWaitingOrder(waitingOrder(context.options->order));
    list->setColourStates(css.get());
    list->setSystem(context.system);
    list->setPruning(context.pruning);
    list->setPriority(context.priority);
    return list.release();
}

template <typename List>
List* setUpCSSList(std::unique_ptr<List> list, const SearchContext& context)
{
    setUpList(*list, context);
    return list.release();
}

} // namespace

pipeline::Connectable* createPassedWaitingList(FilterConfiguration* configuration, const char*,
                                               const StageSetup&)
{
    const SearchContext& context = configuration->context();
    const Options& options = *context.options;
    // Read below by the bit-state branch; the other branches work it out again in their set-up.
    const WaitingOrder order = waitingOrder(options.order);
    // The system is tested before its measures are read, so a context without one simply gets the
    // plain lists. With two progress measures and the sweep line not disabled this is true, and
    // dbm, compact and overApproximation then take their sweep-line class.
    const bool sweepLine = !options.environment.sweeplineDisabled && context.system &&
                           !context.system->getProgressMeasures().empty();

    switch (options.representation) {
    case Representation::dbm:
    case Representation::compact:
        if (sweepLine)
            return setUpSweepLine(std::unique_ptr<CSSSweepLinePassedWaitingList>(
                                      CSSSweepLinePassedWaitingList::create()),
                                  context);
        return setUpCSSList(std::unique_ptr<CSSPassedWaitingList>(CSSPassedWaitingList::create()),
                            context);
    // sweepLine is not consulted here: the bit-state list is the same with or without progress
    // measures.
    case Representation::underApproximation: {
        std::unique_ptr<CSSBitStateHashingPassedWaitingList> list(
            CSSBitStateHashingPassedWaitingList::create(context.pageBlocks));
        const base::ObjectRef<CSS> css = colourStatesFor(context);
        list->setWaitingOrder(order);
        list->setColourStates(css.get());
        list->setPruning(context.pruning);
        list->setPassedSize(options.hashsize);
        list->setPriority(context.priority);
        return list.release();
    }
    case Representation::overApproximation:
        if (sweepLine)
            return setUpSweepLine(std::unique_ptr<CHSweepLinePassedWaitingList>(
                                      CHSweepLinePassedWaitingList::create()),
                                  context);
        return setUpCSSList(std::unique_ptr<CHPassedWaitingList>(CHPassedWaitingList::create()), context);
    default:
        unknownRepresentation();
    }
}
