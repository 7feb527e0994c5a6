/*
 * Builds a graph of the states a search makes and looks in it for cycles on which a clock can grow
 * without end. After prepare(), offered() takes the initial state; from then on next() hands out a
 * copy of a waiting node and offered() files that node's successors as nodes and steps under
 * parent_, so successors offered after a further next() would hang from the wrong node. prove()
 * works on the graph recorded so far, when next() finds it has doubled and when proven() is asked,
 * and its answers in proven_ outlive the graph.
 */
#include "verifier/checker/bound_cycles.h"

#include <algorithm>

#include "base/exceptions.h"
#include "base/hash.h"
#include "dbm/constraints.h"
#include "verifier/checker/dfs_stack.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/state_decorators.h"

// The discrete part with its meta cells fills the upper 32 bits, the zone the lower 32. A
// collision costs no more than a comparison, since find() compares the states themselves.
uint64_t GrowthCycles::defaultHash(const SymbolicState& state, std::vector<int32_t>& scratch)
{
    const IntArray& meta = state.getMetaVector();
    const uint32_t discrete =
        base::hashBytes(meta.getValues(), uint32_t(meta.getCount()) * 4, discreteHash(state, scratch));
    return (uint64_t(discrete) << 32) | state.getZone().hash(0);
}

void GrowthCycles::prepare(System& system, std::vector<ClockSet> asked, const std::vector<uint8_t>& wanted,
                           ExpressionRef condition, uint32_t limit)
{
    finish();
    system_ = &system;
    limit_ = std::max(limit, minimumLimit);
    asked_ = std::move(asked);
    wanted_ = wanted;
    // A shorter list of flags is padded with 0, so that prove() can index it like asked_ and does
    // not look for the growth of expressions that have no flag.
    wanted_.resize(asked_.size(), 0);
    proven_.assign(asked_.size(), 0);
    condition_ = std::move(condition);
}

void GrowthCycles::deactivate()
{
    finish();
    system_ = nullptr;
    asked_.clear();
    wanted_.clear();
    proven_.clear();
    condition_ = nullptr;
}

// Assigning fresh containers gives their memory back, which clear() would keep. system_ and
// proven_ stay: proven() can still be asked afterwards, because prove() then finds no steps and
// leaves the flags as they are.
void GrowthCycles::finish()
{
    nodes_ = decltype(nodes_)();
    index_ = decltype(index_)();
    steps_ = decltype(steps_)();
    guarded_ = decltype(guarded_)();
    waiting_ = decltype(waiting_)();
    writes_ = decltype(writes_)();
    parent_ = none;
    proveAt_ = 64;
    provedAt_ = 0;
}

uint32_t GrowthCycles::node(const SymbolicState& state, bool& fresh)
{
    const uint64_t hash = hash_(state, scratch_);
    uint32_t to = find(hash, state);
    fresh = to == none;
    if (fresh) {
        to = uint32_t(nodes_.size());
        nodes_.push_back({hash, PooledState(state.clone()), -1});
        index_.emplace(hash, to);
        waiting_.push_back(to);
    }
    return to;
}

uint32_t GrowthCycles::find(uint64_t hash, const SymbolicState& state) const
{
    const auto [from, to] = index_.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        const SymbolicState& kept = *nodes_[it->second].state;
        if (kept.equalDiscrete(state) && kept.getMetaVector() == state.getMetaVector() &&
            kept.getZone().compareMembers(state.getZone()) == dbm::EQUAL)
            return it->second;
    }
    return none;
}

PooledState GrowthCycles::next()
{
    // Looking again only at twice the size keeps the cost of the repeated proofs in proportion to
    // the graph: the first look comes at 64 nodes or more, and if there are 70 by then, the next
    // comes at 140.
    if (nodes_.size() >= proveAt_) {
        proveAt_ = 2 * nodes_.size();
        if (prove())
            return PooledState();
    }
    if (waiting_.empty() || atLimit())
        return PooledState();
    // offered() takes this node as the source of the steps it records until the next call.
    parent_ = waiting_.back();
    waiting_.pop_back();
    return PooledState(nodes_[parent_].state->clone());
}

bool GrowthCycles::offered(const Successor& successor)
{
    if (!active())
        return false;
    const SymbolicState& state = *successor.state;
    // The end of a state's successors carries the state itself: no step.
    const bool step = successor.transition && successor.transition[0] != nullptr;
    if (!step && parent_ != none)
        return false;
    bool fresh = false;
    // A state already known is reported as not new, yet its step is still recorded below: such a
    // step is what closes a cycle.
    const uint32_t to = node(state, fresh);
    if (parent_ == none || !step)
        return fresh;
    // The updates run again on the source's discrete part, its variables
    // copied, to learn which clocks they write and how.
    SymbolicState& source = *nodes_[parent_].state;
    CellScratch cells(source);
    StepBackRecorder recorder(source, cells.variables(), cells.metaVariables());
    system_->applyUpdates(&recorder, successor.transition);
    const std::vector<StepBackRecorder::Reset>& resets = recorder.getResets();
    // The step is filed before its writes are appended, so that writes_.size() is still the index
    // of its first write.
    steps_.push_back({parent_, to, uint32_t(writes_.size()), uint32_t(resets.size()),
                      system_->internTransition(successor.transition), none});
    writes_.insert(writes_.end(), resets.begin(), resets.end());
    return fresh;
}

bool GrowthCycles::meets(Node& node)
{
    // The answer is set to no before the condition is evaluated, so one that throws counts as not
    // met and is not tried again. Evaluation narrows the copy's zone to the valuations that meet
    // the condition, which holds throughout only if nothing was cut off: of a zone c <= 5 the
    // condition c <= 3 leaves less, and the node does not meet it.
    if (node.meets < 0) {
        node.meets = 0;
        PooledState narrowed(node.state->clone());
        try {
            if (condition_->evaluate(narrowed.get()) != 0 && !narrowed->getZone().isEmpty() &&
                narrowed->getZone().compareMembers(node.state->getZone()) == dbm::EQUAL)
                node.meets = 1;
        } catch (const CannotEvaluateExpression&) {
        } catch (const KorvenException&) {
        }
    }
    return node.meets == 1;
}

// Keeps the steps a walk may take, splits the graph they form into strongly connected parts, then
// looks for a part that resets c, lets time pass and meets the condition. False means that the
// graph recorded so far holds no proof, not that the clocks are bounded.
bool GrowthCycles::proves(const ClockSet& asked, uint32_t c)
{
    // The steps a walk may take: none writes an asked clock, none writes c
    // but by a reset.
    const uint32_t n = uint32_t(nodes_.size());
    std::vector<uint32_t> start(n + 1, 0);
    std::vector<uint32_t> targets;
    std::vector<int32_t> resetTo; // per kept step: the largest reset of c, or -1
    std::vector<uint32_t> stepOf; // per kept step: its index in steps_
    std::vector<uint8_t> keep(steps_.size(), 0);
    std::vector<int32_t> largest(steps_.size(), -1);
    for (std::size_t s = 0; s < steps_.size(); ++s) {
        const Step& step = steps_[s];
        bool ok = true;
        for (uint32_t w = step.first; w < step.first + step.count && ok; ++w) {
            // A reset to a value is (clock, value), a copy (clock, -source,
            // offset).
            const ClockReset& write = writes_[w];
            if (asked.count(write.clock) != 0)
                ok = false;
            else if (uint32_t(write.clock) == c) {
                // A copy gives c another clock's value, which puts no fixed limit on what c
                // restarts from, so the step is dropped. Of several resets in one step the largest
                // counts, which can only make the test for passed time stricter.
                if (write.value < 0)
                    ok = false;
                else
                    largest[s] = std::max(largest[s], write.value);
            }
        }
        keep[s] = ok;
        if (ok)
            ++start[step.from + 1];
    }
    // Turns the counts into offsets, so that the steps of v lie from start[v] up to start[v + 1].
    // Kept steps from nodes 0, 0 and 2 of three give the counts 0, 2, 0, 1 and the offsets 0, 2,
    // 2, 3: node 1 has none.
    for (uint32_t v = 0; v < n; ++v)
        start[v + 1] += start[v];
    targets.assign(start[n], 0);
    resetTo.assign(start[n], -1);
    stepOf.assign(start[n], none);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t s = 0; s < steps_.size(); ++s) {
            if (!keep[s])
                continue;
            const uint32_t k = fill[steps_[s].from]++;
            targets[k] = steps_[s].to;
            resetTo[k] = largest[s];
            stepOf[k] = uint32_t(s);
        }
    }

    // Strongly connected parts (Tarjan's, without recursion).
    std::vector<uint32_t> order(n, none);
    std::vector<uint32_t> low(n, 0);
    std::vector<uint32_t> part(n, none);
    std::vector<uint8_t> onStack(n, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, uint32_t>> calls; // node, next step index
    uint32_t counter = 0;
    uint32_t parts = 0;
    for (uint32_t root = 0; root < n; ++root) {
        if (order[root] != none)
            continue;
        calls.push_back({root, start[root]});
        order[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = 1;
        while (!calls.empty()) {
            // v and k refer into calls: advancing k is remembered for the return to v, but the
            // push_back below may move the pairs, so neither is used after it.
            auto& [v, k] = calls.back();
            if (k < start[v + 1]) {
                const uint32_t w = targets[k++];
                if (order[w] == none) {
                    order[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = 1;
                    calls.push_back({w, start[w]});
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            const uint32_t done = v;
            calls.pop_back();
            // Passes the finished node's low to its caller, as a recursive version would on
            // return.
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            // Nothing reached from this node leads back to an earlier node still on the stack, so
            // the nodes above it and itself form one part.
            if (low[done] == order[done]) {
                uint32_t w = none;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = 0;
                    part[w] = parts;
                } while (w != done);
                ++parts;
            }
        }
    }

    // Per part: whether a step stays inside, the largest reset of c inside
    // (-1: none).
    std::vector<uint8_t> cyclic(parts, 0);
    std::vector<int32_t> reset(parts, -1);
    for (uint32_t v = 0; v < n; ++v)
        for (uint32_t k = start[v]; k < start[v + 1]; ++k)
            if (part[targets[k]] == part[v]) {
                // A step from a node to itself makes a part of one node cyclic. Steps between
                // parts are left out, since no closed walk can take them.
                cyclic[part[v]] = 1;
                reset[part[v]] = std::max(reset[part[v]], resetTo[k]);
            }
    // A part makes time pass when c, only ever reset to at most w, is at
    // least w + 1 in a whole zone of it: of a node, or of the valuations a
    // step inside it is taken from.
    std::vector<uint8_t> timed(parts, 0);
    std::vector<uint8_t> meeting(parts, 0);
    // Entry (0, c) bounds 0 - c: after resets to at most 3 it must be no more than -4, which says
    // c >= 4. An empty zone is turned down, as it would pass with no valuation behind it.
    auto pastResets = [&](const dbm::fed_t& zone, uint32_t p) {
        return !zone.isEmpty() && !zone.exceedsEntry(0, c, dbm::boundLE(-(reset[p] + 1)));
    };
    for (uint32_t v = 0; v < n; ++v) {
        const uint32_t p = part[v];
        if (!cyclic[p] || reset[p] < 0)
            continue;
        if (!timed[p] && pastResets(nodes_[v].state->getZone(), p))
            timed[p] = 1;
        // Tried after the node's own zone, because it takes a copy of the state and its guards. It
        // finds what the node cannot show: with c reset to 0 and a zone from c >= 0, a guard c >=
        // 5 still proves that time passed.
        for (uint32_t k = start[v]; k < start[v + 1] && !timed[p]; ++k)
            if (part[targets[k]] == p && pastResets(takenFrom(stepOf[k]), p))
                timed[p] = 1;
        if (!meeting[p] && meets(nodes_[v]))
            meeting[p] = 1;
        if (timed[p] && meeting[p])
            return true;
    }
    return false;
}

const dbm::fed_t& GrowthCycles::takenFrom(uint32_t s)
{
    Step& step = steps_[s];
    if (step.takenFrom == none) {
        // The source's zone narrowed by the guards holds every valuation a
        // run takes the step from.
        PooledState state(nodes_[step.from].state->clone());
        // The list of transitions ends with a null. A guard that fails empties the zone, which the
        // test for passed time then rejects.
        for (int32_t k = 0; step.transition[k] != nullptr; ++k)
            if (!step.transition[k]->evaluateGuard(state.get()))
                state->getZone().clear();
        step.takenFrom = uint32_t(guarded_.size());
        guarded_.push_back(std::move(state));
    }
    return guarded_[step.takenFrom]->getZone();
}

bool GrowthCycles::prove()
{
    bool left = false;
    // Without new steps the earlier search for walks would only be repeated.
    if (active() && provedAt_ < steps_.size()) {
        provedAt_ = steps_.size();
        const uint32_t clocks = uint32_t(system_->getClockCount());
        for (std::size_t i = 0; i < asked_.size(); ++i) {
            // A wanted expression that reads no clock is passed over and stays unproven, so
            // prove() then keeps returning false and the search runs on to its other ends.
            if (!wanted_[i] || proven_[i] || asked_[i].empty())
                continue;
            // Clock 0 is the reference clock. An asked clock cannot serve as c, which must be
            // reset on the walk while the asked ones are not written.
            for (uint32_t c = 1; c < clocks && !proven_[i]; ++c)
                if (asked_[i].count(int32_t(c)) == 0 && proves(asked_[i], c))
                    proven_[i] = 1;
        }
    }
    for (std::size_t i = 0; i < asked_.size(); ++i)
        left = left || (wanted_[i] && !proven_[i]);
    return !left;
}

const std::vector<uint8_t>& GrowthCycles::proven()
{
    prove();
    return proven_;
}
