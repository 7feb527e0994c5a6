// The registry from which every search, simulation step and checker takes
// its stages by name. Asking twice makes two stages: pipelines never share
// one. A name may be registered with no factory, which leaves its stage out
// of every pipeline that asks for it.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_FILTER_CONFIGURATION_H
#define KORVEN_VERIFIER_CHECKER_COMMON_FILTER_CONFIGURATION_H

#include "base/object.h"
#include "base/pipeline.h"
#include "verifier/checker/common/options.h"
#include "verifier/checker/common/search_context.h"

#include <map>
#include <memory>
#include <span>
#include <string>

// The stage names, one array each for the whole engine.
namespace stages {

inline constexpr char DISTANCE_FILTER[] = "distance-filter";
inline constexpr char CANONIZE_FILTER[] = "canonize-filter";
inline constexpr char PASSED_LIST[] = "passed-list";
inline constexpr char PASSED_WAITING_LIST[] = "passed-waiting-list";
inline constexpr char SYMMETRY_FILTER[] = "symmetry-filter";
inline constexpr char QUERY_FILTER[] = "query-filter";
inline constexpr char EXPANSION_FILTER[] = "expansion-filter";
inline constexpr char PRIORITY_FILTER[] = "priority-filter";
inline constexpr char COPY_FILTER[] = "copy-filter";
inline constexpr char SORTING_FILTER[] = "sorting-filter";
inline constexpr char PROGRESS_FILTER[] = "progress-filter";
inline constexpr char TRACESTORE_FILTER[] = "tracestore-filter";
inline constexpr char TRANSITION_FILTER_LIVENESS[] = "transition-filter-liveness";
inline constexpr char TRANSITION_FILTER[] = "transition-filter";
inline constexpr char SUCCESSOR_FILTER_LIVENESS[] = "successor-filter-liveness";
inline constexpr char SUCCESSOR_FILTER[] = "successor-filter";
inline constexpr char DELAY_FILTER[] = "delay-filter";
inline constexpr char LU_LOCAL_EXTRAPOLATION_FILTER[] = "lu-local-extrapolation-filter";
inline constexpr char LOCAL_EXTRAPOLATION_FILTER[] = "local-extrapolation-filter";
inline constexpr char DIFFERENCE_EXTRAPOLATION_FILTER[] = "difference-extrapolation-filter";
inline constexpr char MESK_EXTRAPOLATION_FILTER[] = "mesk-extrapolation-filter";
inline constexpr char EXTRAPOLATION_FILTER[] = "extrapolation-filter";

// All 22, in the order above.
std::span<const char* const> all();

} // namespace stages

class System;
class TraceStore;

// What the stages of one pipeline are made for: the system they explore,
// where they record the steps they take (null: nowhere) and how eagerly
// the states they make may be forgotten. The searches take theirs from the
// context (searchSetup); a trace replay, the deadlock predicate and the
// simulator say their own.
struct StageSetup
{
    System* system;
    TraceStore* traceStore;
    Reduction reduction;
    // The states put into the stage stay the caller's on every path: a
    // depth-first path that explores its states in place lends them to its
    // transition stage, the only kind of stage that reads this.
    bool lending = false;

    // The system, for a stage that cannot be made without one: a Bug when
    // there is none.
    System& requireSystem() const;
};

// The setup of a symbolic search: the context's compiled system and trace
// store, and the reduction of its settings.
StageSetup searchSetup(const SearchContext& context);

class FilterConfiguration : public base::Object
{
public:
    // Makes a new stage for the registry, the name it was asked for and the
    // setup of the pipeline it joins; the caller owns it. May answer null.
    using Factory = pipeline::Connectable* (*)(FilterConfiguration* configuration, const char* name,
                                               const StageSetup& setup);

    // A registry with a context of its own, whose settings are the default
    // ones; its lists take their page blocks from the store, which outlives
    // the registry and every stage made from it.
    explicit FilterConfiguration(base::PageBlockStore& pageBlocks);
    // A registry whose stages share the caller's context, which must
    // outlive the registry and every stage made from it.
    explicit FilterConfiguration(SearchContext& context);
    FilterConfiguration(const FilterConfiguration&) = delete;
    FilterConfiguration& operator=(const FilterConfiguration&) = delete;

    SearchContext& context() const { return *context_; }
    // Forgets every factory; the context stays.
    void clear() { factories_.clear(); }

    // Registers the factory under the name, replacing an entry of the same
    // characters.
    void set(const char* name, Factory factory);
    // Gives name a the factory name b holds now (later changes to b do not
    // follow); both entries exist afterwards, b's with no factory if it was
    // missing.
    void alias(const char* a, const char* b);
    void remove(const char* name);
    // A new stage, or null when the name is absent or has no factory. What a
    // factory throws passes through.
    pipeline::Connectable* create(const char* name, const StageSetup& setup);
    // The stage as the type the caller asks for; null when the name is
    // absent or has no factory. A stage of another type is a Bug: the
    // registry was given a factory that does not fit its name.
    template <typename T>
    T* create(T*& out, const char* name, const StageSetup& setup)
    {
        pipeline::Connectable* stage = create(name, setup);
        out = dynamic_cast<T*>(stage);
        if (stage && !out) {
            delete stage;
            throwWrongType(name);
        }
        return out;
    }
    // Null when the name is absent.
    Factory getFactory(const char* name) const;

private:
    [[noreturn]] static void throwWrongType(const char* name);

    std::unique_ptr<Options> ownOptions_;
    std::unique_ptr<StopToken> ownStop_;
    std::unique_ptr<SearchContext> own_;
    SearchContext* context_;
    // Names are kept as copies, so a caller's name need not outlive the
    // registry; lookups compare characters without making one.
    std::map<std::string, Factory, std::less<>> factories_;
};

#endif
