// The deadlock predicate of properties. A valuation of a symbolic state is
// deadlocked when no transition can be taken from it, neither at once nor
// after letting time pass; evaluating the predicate narrows the state's zone
// to that part (or, negated, to the rest). It lives beside the registry
// because it is made of the registry's stages, and the distance analysis
// below the checker recognises it in properties.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_DEADLOCK_H
#define KORVEN_VERIFIER_CHECKER_COMMON_DEADLOCK_H

#include <vector>

#include "base/pipeline.h"
#include "dbm/fed.h"
#include "verifier/system/successor.h"
#include "verifier/system/expression.h"
#include "verifier/system/system.h"

class FilterConfiguration;
struct StageSetup;

// For every transition enabled in a state, the valuations of the state from
// which it can be taken: its guards hold, and after its updates the target
// invariants hold, at once or after a delay (no delay in urgent or committed
// locations or with an urgent synchronisation enabled). Each such federation
// goes to the output in turn until the output refuses one.
//
// Built of the registry's "transition-filter", "successor-filter" and
// "copy-filter", so it sees the transitions exactly as the search does.
class DeadlockHelper : public pipeline::CompoundFilter<SymbolicState, dbm::fed_t>
{
public:
    // The stages are made for the setup, whose system the helper keeps.
    // Bug when the registry has no transition or copy stage, or the setup
    // no system.
    DeadlockHelper(FilterConfiguration* registry, const StageSetup& setup);
    DeadlockHelper(const DeadlockHelper&) = delete;
    DeadlockHelper& operator=(const DeadlockHelper&) = delete;

    // False when the output refused a federation (the rest are not
    // computed). The state is neither taken nor changed.
    bool put(SymbolicState* state) override;
    // The two halves of put: the enabled transitions of the state, then
    // their federations, put for a state with the same discrete part.
    void collect(SymbolicState* state);
    bool putCollected(SymbolicState* state);
    // Whether the transition put would try first, among those collected
    // last, can be taken from every valuation of the state at once: its
    // guards have no clock constraint, and the invariants of the state it
    // leads to keep the whole successor. Computes that successor from a
    // copy of the state as put does, with whatever that raises. Always
    // false under priorities, which judge a transition by its siblings.
    bool firstTakenEverywhere(SymbolicState* state);
    // The transitions collected last, interned, in the order the transition
    // stage produced them.
    const std::vector<Transition>& collected() const { return collected_; }

    // The members' ends, reached through sink adapters.
    bool checkSuccessor(Successor* successor);
    bool collectTransition(Successor* successor);

private:
    SystemRef system_;
    pipeline::Filter<Successor, Successor>* copy_ = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transitions_ = nullptr;
    SymbolicState* current_ = nullptr;
    // The enabled transitions, interned: first those whose guards have no
    // clock constraint (newest first), since they tend to cover the whole
    // zone and end the work early, then the others in the order found.
    std::vector<Transition> constantGuards_;
    std::vector<Transition> clockGuards_;
    std::vector<Transition> collected_;
    bool stop_ = false;
    // Each transition is computed as soon as it is put, not with the batch.
    bool alone_ = false;
    // The successor goes to firstTakenEverywhere, not to the output.
    bool probing_ = false;
    bool probeKept_ = false;
};

// remaining := remaining minus enabled.
void removeCovered(dbm::fed_t& remaining, const dbm::fed_t& enabled);

// "deadlock": narrows the zone to its deadlocked part and answers whether
// any is left.
class DeadlockExpr : public Expression
{
public:
    // The registry must outlive the expression.
    DeadlockExpr(FilterConfiguration* registry, const SystemRef& system);
    DeadlockExpr(const DeadlockExpr&) = delete;
    DeadlockExpr& operator=(const DeadlockExpr&) = delete;
    ~DeadlockExpr() override;

    void accept(ExpressionVisitor& visitor) override { visitor.visitDeadlock(*this); }
    // A NotDeadlockExpr over the same registry and system.
    ExpressionRef negate() override;
    // Takes a symbolic state (Bug otherwise).
    int32_t evaluate(PublicState* state) override;
    // The predicate has no normal form: always Bug.
    [[noreturn]] void normalise();

    // Takes the enabled part out of what remains; whether something does.
    bool removeEnabled(dbm::fed_t* enabled);

    // Empty between evaluations.
    const dbm::fed_t& getRemaining() const { return remaining_; }

private:
    FilterConfiguration* registry_; // not owned
    DeadlockHelper* helper_;        // owned by members_
    pipeline::ConnectableCollection members_;
    SystemRef system_;
    dbm::fed_t remaining_;
    // Empty, for the federation above to share when it gives a state's zone
    // back on the way out of a search that ran out of memory: a share of
    // its own would take memory.
    const dbm::fed_t nothing_{1};
};

// "not deadlock": narrows the zone to the part from which some transition
// can be taken; the two predicates split a zone into disjoint parts.
class NotDeadlockExpr : public Expression
{
public:
    NotDeadlockExpr(FilterConfiguration* registry, const SystemRef& system);
    NotDeadlockExpr(const NotDeadlockExpr&) = delete;
    NotDeadlockExpr& operator=(const NotDeadlockExpr&) = delete;
    ~NotDeadlockExpr() override;

    void accept(ExpressionVisitor& visitor) override { visitor.visitNotDeadlock(*this); }
    ExpressionRef negate() override;
    int32_t evaluate(PublicState* state) override;
    [[noreturn]] void normalise();

    // Adds the enabled part; always true, every part is wanted.
    bool addEnabled(dbm::fed_t* enabled);

    // Empty between evaluations.
    const dbm::fed_t& getEnabled() const { return enabled_; }

private:
    FilterConfiguration* registry_; // not owned
    DeadlockHelper* helper_;        // owned by members_
    SystemRef system_;
    pipeline::ConnectableCollection members_;
    dbm::fed_t enabled_;
    // Empty, for the federation above to share when it gives a state's zone
    // back on the way out of a search that ran out of memory: a share of
    // its own would take memory.
    const dbm::fed_t nothing_{1};
};

#endif
