/*
 * Keeps a map from stage names to factory functions and makes a new stage on each request.
 * Factories go in through set and alias; create looks one up and runs it with the caller's setup.
 * One constructor builds a private context with its own options and stop token, the other borrows
 * the caller's, and context_ points at the one in use either way.
 */
#include "verifier/checker/common/filter_configuration.h"

#include <string>
#include <string_view>

#include "verifier/system/exceptions.h"

namespace stages {

std::span<const char* const> all()
{
    // Static, because the returned span only refers to the array and would dangle with a local
    // one.
    static const char* const names[] = {
        DISTANCE_FILTER, CANONIZE_FILTER, PASSED_LIST,
        PASSED_WAITING_LIST, SYMMETRY_FILTER, QUERY_FILTER, EXPANSION_FILTER,
        PRIORITY_FILTER, COPY_FILTER, SORTING_FILTER, PROGRESS_FILTER,
        TRACESTORE_FILTER, TRANSITION_FILTER_LIVENESS, TRANSITION_FILTER,
        SUCCESSOR_FILTER_LIVENESS, SUCCESSOR_FILTER, DELAY_FILTER,
        LU_LOCAL_EXTRAPOLATION_FILTER, LOCAL_EXTRAPOLATION_FILTER,
        DIFFERENCE_EXTRAPOLATION_FILTER, MESK_EXTRAPOLATION_FILTER, EXTRAPOLATION_FILTER,
    };
    return names;
}

} // namespace stages

System& StageSetup::requireSystem() const
{
    if (!system)
        throw Bug("A stage that explores a system was made without one");
    return *system;
}

// Reads context.options unchecked, so the options must be set by now; a null system or trace store
// is passed on as it is.
StageSetup searchSetup(const SearchContext& context)
{
    return {context.system, context.traceStore, context.options->reduction};
}

// own_ binds to *ownStop_ and context_ copies own_'s pointer, so these members must stay declared
// in this order.
FilterConfiguration::FilterConfiguration(base::PageBlockStore& pageBlocks)
    : ownOptions_(std::make_unique<Options>()), ownStop_(std::make_unique<StopToken>()),
      own_(std::make_unique<SearchContext>(pageBlocks, *ownStop_)), context_(own_.get())
{
    own_->options = ownOptions_.get();
}

FilterConfiguration::FilterConfiguration(SearchContext& context) : context_(&context) {}

void FilterConfiguration::set(const char* name, Factory factory)
{
    factories_[name] = factory;
}

void FilterConfiguration::alias(const char* a, const char* b)
{
    // a's entry first: inserting b's cannot move it, and the copy then
    // reads b's factory as it is now.
    Factory& target = factories_[a];
    target = factories_[b];
}

void FilterConfiguration::remove(const char* name)
{
    auto it = factories_.find(std::string_view(name));
    if (it != factories_.end())
        factories_.erase(it);
}

void FilterConfiguration::throwWrongType(const char* name)
{
    throw Bug(std::string("The stage made for \"") + name + "\" is not of the type asked for");
}

pipeline::Connectable* FilterConfiguration::create(const char* name, const StageSetup& setup)
{
    const Factory factory = getFactory(name);
    // An absent name and a name without a factory both arrive here as null, which must not be
    // called.
    return factory ? factory(this, name, setup) : nullptr;
}

FilterConfiguration::Factory FilterConfiguration::getFactory(const char* name) const
{
    // find, because operator[] would insert an entry for every unknown name.
    auto it = factories_.find(std::string_view(name));
    return it == factories_.end() ? nullptr : it->second;
}
