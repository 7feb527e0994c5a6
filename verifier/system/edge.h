#ifndef KORVEN_VERIFIER_SYSTEM_EDGE_H
#define KORVEN_VERIFIER_SYSTEM_EDGE_H

#include <cstdint>
#include <forward_list>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/copy_offsets.h"
#include "verifier/system/expression.h"

class Location;
class Process;
class PublicState;
class System;

// Channel values of a synchronisation: k for sending on channel k (and for a
// CSP synchronisation), -k for receiving on it.
using ChannelValues = std::set<int32_t>;

// One edge of one compiled process. The compiler sets its labels and
// numbers, the process analysis its process and clock use.
class Edge : public base::Object, public ModelElement
{
public:
    Edge() = default;
    Edge(const Edge&) = delete;
    Edge& operator=(const Edge&) = delete;

    // Calls the visitor's visitEdge and nothing else.
    void accept(ModelVisitor& visitor) override;

    void setGuard(const ExpressionRef& integerGuard, const ExpressionRef& guard,
                  const std::string& text);
    void setSync(const ExpressionRef& sync, const ChannelValues& values, const std::string& text);
    void setAssignment(const ExpressionRef& assignment, const std::string& text);
    void setProbability(const ExpressionRef& probability, const std::string& text);
    void setSource(Location* source) { source_ = source; }
    void setTarget(Location* target) { target_ = target; }
    void setProcess(Process* process) { process_ = process; }
    void setControllable(bool controllable) { controllable_ = controllable; }
    // Numbers are kept most recent first.
    void addModelEdgeNumber(int32_t number) { modelEdgeNumbers_.push_front(number); }
    void setBranchNumber(int32_t number) { branchNumber_ = number; }
    // What the update does to clocks, in the order it does it.
    void setClockEffects(std::vector<ClockEffect> effects) { clockEffects_ = std::move(effects); }

    // Whether the whole guard holds; clock comparisons only test the state.
    // Every exception of the evaluation reaches the caller.
    bool evaluateIntegerGuard(PublicState* state) { return integerGuard_->evaluate(state) != 0; }
    // Whether the clock part of the guard holds; narrows a symbolic state's
    // zone to where it does.
    bool evaluateGuard(PublicState* state) { return guard_->evaluate(state) != 0; }

    // The variables the guards, synchronisation and update read; the
    // probability weight is not part of the edge's behaviour in a search.
    VariableSet getReads() const;
    VariableSet getWrites() const;
    // The clocks the update may write: those of getWrites, which it writes
    // whatever happens, and those it may reach besides, inside called
    // functions and through indices that name no one clock. The result may
    // hold other variables of getWrites too.
    VariableSet getClockWrites() const;
    // One bit per clock of the system for every clock the edge reads or
    // writes.
    void computeClockUse(const System& system);
    // The clocks the update may write, by clock index, each with the
    // origins of its value after the update.
    void computeWrittenClocks(const System& system);
    const std::vector<WrittenClock>& getWrittenClocks() const { return writtenClocks_; }
    // Whether some written clock may take another clock's value.
    bool copiesClocks() const { return copiesClocks_; }
    // The clocks whose value before the update surely no longer counts.
    const ClockSet& getOverwrittenClocks() const { return overwritten_; }

    // "P.src->P.dst { guard, sync, update }" after indentation tabs.
    void writeText(std::ostream& os, int32_t indentation) const;
    // Always throws Bug: edges are written with writeText.
    [[noreturn]] void print(std::ostream& os) const;
    // One line "process index, blank, model edge number + 1" per model edge.
    void writeIds(std::ostream& os) const;

    const std::string& getGuardText() const { return guardText_; }
    const std::string& getSyncText() const { return syncText_; }
    const std::string& getAssignmentText() const { return assignmentText_; }
    const std::string& getProbabilityText() const { return probabilityText_; }
    Location* getSource() const { return source_; }
    Location* getTarget() const { return target_; }
    Process* getProcess() const { return process_; }
    const std::forward_list<int32_t>& getModelEdgeNumbers() const { return modelEdgeNumbers_; }
    bool isControllable() const { return controllable_; }
    const ExpressionRef& getSync() const { return sync_; }
    const ExpressionRef& getGuard() const { return guard_; }
    const ExpressionRef& getIntegerGuard() const { return integerGuard_; }
    const ExpressionRef& getAssignment() const { return assignment_; }
    const ExpressionRef& getProbability() const { return probability_; }
    int32_t getBranchNumber() const { return branchNumber_; }
    const ChannelValues& getChannelValues() const { return channelValues_; }
    const std::vector<uint32_t>& getClockUse() const { return clockUse_; }
    const std::vector<ClockEffect>& getClockEffects() const { return clockEffects_; }
    // Whether a copy of the update adds to the clock it reads.
    bool copiesWithOffset() const;

    // Owned by the distance analysis of the searches.
    int32_t getDistance() const { return distance_; }
    void setDistance(int32_t distance) { distance_ = distance; }
    // Coverage of statistical runs.
    int32_t getVisitCount() const { return visitCount_; }
    void setVisitCount(int32_t count) { visitCount_ = count; }

private:
    std::string guardText_;
    std::string syncText_;
    std::string assignmentText_;
    std::string probabilityText_;
    Location* source_ = nullptr;
    Location* target_ = nullptr;
    Process* process_ = nullptr;
    std::forward_list<int32_t> modelEdgeNumbers_;
    bool controllable_ = false;
    ExpressionRef sync_;
    ExpressionRef guard_;
    ExpressionRef integerGuard_;
    ExpressionRef assignment_;
    ExpressionRef probability_;
    int32_t branchNumber_ = 0;
    ChannelValues channelValues_;
    std::vector<uint32_t> clockUse_;
    std::vector<ClockEffect> clockEffects_;
    std::vector<WrittenClock> writtenClocks_;
    ClockSet overwritten_;
    bool copiesClocks_ = false;
    int32_t distance_ = 0;
    int32_t visitCount_ = 0;
};

using EdgeRef = base::ObjectRef<Edge>;

#endif
