// p --> q: every reachable p-state is followed, on every maximal path, by a
// q-state. The model checker's reachability search explores the reachable
// states with p as its target; every p-state it reaches starts a liveness
// search for a maximal path along which q never holds. The first such path
// refutes the property.
#ifndef KORVEN_VERIFIER_CHECKER_LEADS_TO_CHECKER_H
#define KORVEN_VERIFIER_CHECKER_LEADS_TO_CHECKER_H

#include <cstdint>
#include <utility>

#include "base/pipeline.h"
#include "verifier/checker/target_listener.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
struct StageSetup;
struct SearchContext;
class LivenessChecker;

class LeadsToChecker : public pipeline::CompoundFilter<Successor, std::pair<int32_t, int32_t>>,
                       public TargetListener
{
public:
    // The main search is neither owned nor a member; mainTarget is the same
    // search, told when an inner search found its path. The inner liveness
    // search is made from the registry for the setup, which should be the
    // one the main search was made for.
    LeadsToChecker(pipeline::Filter<Successor, Successor>* mainSearch, TargetListener* mainTarget,
                   FilterConfiguration* configuration, const StageSetup& setup);

    // An inner search found a path: both searches end.
    void targetFound(SymbolicState* state) override;

    // Main search into the inner one, the inner one into the result sink;
    // gives the inner search the context's job's expression 1, not q (the
    // main search reads its p, expression 0, itself), then starts the main
    // search and the inner one. Bug without a result sink or a job.
    void start() override;
    // Runs the main search from the initial successor; its answer.
    bool put(Successor* initial) override;
    // Finishes the main search, then the inner one, which forgets what it
    // explored.
    void finish() override;

    LivenessChecker* getInner() const { return inner_; }
    // LivenessChecker::setLowerUpperZones and deadlockNoted of the inner
    // search.
    void setLowerUpperZones(bool on);
    bool deadlockNoted() const;

private:
    pipeline::Filter<Successor, Successor>* main_; // not owned
    TargetListener* mainTarget_;                  // main_ itself
    const SearchContext& context_;
    LivenessChecker* inner_;                      // a member
};

LeadsToChecker* createLeadsToChecker(pipeline::Filter<Successor, Successor>* mainSearch,
                                     TargetListener* mainTarget,
                                     FilterConfiguration* configuration, const StageSetup& setup);

#endif
