// A static estimate, for every edge and location of a compiled model, of how
// many steps lie between it and a state that satisfies a property. Distance
// flows backwards from the property: to the edges that make it true, to the
// edges that lead to their sources, to the edges of other processes that
// write what they read and to their synchronisation partners. The estimate
// ranks the waiting states of a target-directed search; it never prunes.
#ifndef KORVEN_VERIFIER_FILTERS_DISTANCE_ANALYSIS_H
#define KORVEN_VERIFIER_FILTERS_DISTANCE_ANALYSIS_H

#include <cstdint>
#include <map>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/expression.h"
#include "verifier/checker/common/options.h"
#include "verifier/system/system.h"

// Finds out whether a property tests for deadlock.
class DeadlockScanner : public ExpressionVisitor
{
public:
    void visitDeadlock(DeadlockExpr&) override { found_ = true; }
    void visitNotDeadlock(NotDeadlockExpr&) override { found_ = true; }

    bool hasDeadlock() const { return found_; }

private:
    bool found_ = false;
};

class DistanceAnalysis
{
public:
    // No known way to the property.
    static constexpr int32_t INF = 2147483647;

    // Takes the weights, indexes who reads, writes, sends and receives what,
    // and marks the locations that can be reached once synchronisation
    // partners are taken into account.
    explicit DistanceAnalysis(System* system, const DistanceWeights& weights = DistanceWeights());
    DistanceAnalysis(const DistanceAnalysis&) = delete;
    DistanceAnalysis& operator=(const DistanceAnalysis&) = delete;

    // Gives every edge and location of the model its distance to the
    // property; false when the distances cannot guide a search (the
    // property reads nothing that an edge can change and tests for
    // deadlock).
    bool computeDistances(Expression* property);

    // The dependency graph between processes, variables and channels in the
    // dot language. Stream errors only set the stream's state.
    void writeGraph(std::ostream& os) const;

    int32_t getEdgeWeight() const { return edgeWeight_; }
    int32_t getProcessWeight() const { return processWeight_; }
    int32_t getLocationWeight() const { return locationWeight_; }
    int32_t getEdgeCountWeight() const { return edgeCountWeight_; }
    bool analysesClocks() const { return clocks_; }

    // x + y, where INF stays INF and a sum that wraps, reaches INF or falls
    // below x stops at INF - 1.
    static int32_t add(int32_t x, int32_t y);

private:
    // Edges are numbered in process order, then in each process's edge
    // order; every set of edges is walked in that order.
    using EdgeList = std::vector<int32_t>;

    void index(int32_t number, const Expression* expression);
    void file(std::map<int32_t, EdgeList>& map, int32_t key, int32_t number);
    void markReachable();
    bool canFire(const Edge& edge) const;
    bool hasReachedPartner(const std::map<int32_t, EdgeList>& map, int32_t channel,
                           const Process* process) const;
    // The system's channel; Bug for a number outside its table.
    const Channel& channel(int32_t number) const;
    bool counts(int32_t variable) const;
    int32_t number(const Edge& edge) const { return numbers_.at(&edge); }
    int32_t processCost(const Process& process, int32_t distance) const;

    // The relaxation, depth first through an explicit stack so that long
    // dependency chains cannot exhaust the machine's stack.
    void relax(int32_t edge, int32_t distance);
    void expand(const Edge& edge, int32_t distance);
    void followReads(const Expression* expression, const Process& process, int32_t distance);
    void pushPartners(const std::map<int32_t, EdgeList>& map, int32_t channel,
                      const Process* process, int32_t distance);

    // Whether the variable is changed only by the process's own edges and
    // read only by them.
    bool isLocal(int32_t variable, const Process* process) const;

    std::map<int32_t, EdgeList> writers_;
    std::map<int32_t, EdgeList> readers_;
    std::map<int32_t, EdgeList> emitters_;
    std::map<int32_t, EdgeList> receivers_;
    int32_t edgeWeight_;
    int32_t processWeight_;
    int32_t locationWeight_;
    int32_t edgeCountWeight_;
    bool clocks_;
    SystemRef system_;
    int32_t processCount_;

    std::vector<EdgeRef> edges_;
    std::unordered_map<const Edge*, int32_t> numbers_;
    // Relaxations still to do, the next one on top, and the calls one
    // relaxation makes, gathered in their order before they are stacked.
    std::vector<std::pair<int32_t, int32_t>> pending_;
    std::vector<std::pair<int32_t, int32_t>> calls_;
};

#endif
