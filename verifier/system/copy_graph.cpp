/*
 * Works out how far clock copies can carry the constants that clocks are compared with. A build
 * reads each process, sorts its edges into those on a loop and those passed at most once, and
 * merges their copies into arcs between clocks; a last step splits the clocks into components and
 * stores what a run may add inside each. The queries then only read these results, so a build must
 * come first, and again whenever the model changes. Sums are cut at a fixed ceiling, so they stay
 * ordered and cannot overflow. Both location graphs and clock graphs go through the same component
 * search, and the passes over the clocks rely on its numbering.
 */
#include "verifier/system/copy_graph.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "verifier/system/edge.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"

namespace {

// Far below what would overflow when a few are added, far above any
// constant a clock constraint can hold.
constexpr int64_t saturation = int64_t(1) << 40;

int64_t saturated(int64_t value) { return std::min(value, saturation); }

// Both factors at most saturation.
int64_t saturatedProduct(int64_t a, int64_t b)
{
    // Dividing first avoids forming a product of up to 2^80. With a = 2^30 and b = 2^20,
    // saturation / b is 2^20, which a exceeds, so the answer is 2^40. The test on b also guards
    // the division.
    return b != 0 && a > saturation / b ? saturation : saturated(a * b);
}

// Tarjan's strongly connected components, without recursion: one number per
// node, in the order the search ends the components, so that a component is
// numbered after every one it reaches. Answers the number of components.
int32_t stronglyConnected(const std::vector<std::vector<int32_t>>& next,
                          std::vector<int32_t>& component)
{
    const int32_t n = int32_t(next.size());
    // An index of -1 marks a node not yet entered.
    std::vector<int32_t> index(std::size_t(n), -1);
    std::vector<int32_t> low(std::size_t(n), 0);
    std::vector<char> onStack(std::size_t(n), 0);
    std::vector<int32_t> stack;
    // Stands in for the call stack: each entry is a node and the position of the next arc to
    // follow from it.
    std::vector<std::pair<int32_t, std::size_t>> path;
    component.assign(std::size_t(n), -1);
    int32_t counter = 0;
    int32_t count = 0;
    const auto enter = [&](int32_t v) {
        index[std::size_t(v)] = low[std::size_t(v)] = counter++;
        stack.push_back(v);
        onStack[std::size_t(v)] = 1;
        path.emplace_back(v, 0);
    };
    // Each node not yet entered starts a search of its own, so nodes without arcs also get a
    // component. With arcs 0 to 1, 1 to 0 and 1 to 2, node 2 ends first as component 0, then nodes
    // 0 and 1 form component 1.
    for (int32_t root = 0; root < n; ++root) {
        if (index[std::size_t(root)] >= 0)
            continue;
        enter(root);
        while (!path.empty()) {
            const int32_t v = path.back().first;
            const std::size_t k = path.back().second;
            const std::vector<int32_t>& out = next[std::size_t(v)];
            if (k < out.size()) {
                // Moved on before the target is entered: entering may reallocate the path, and the
                // node must resume at its following arc when the search comes back. A target
                // already in a finished component changes nothing.
                ++path.back().second;
                const int32_t w = out[k];
                if (index[std::size_t(w)] < 0)
                    enter(w);
                else if (onStack[std::size_t(w)])
                    low[std::size_t(v)] = std::min(low[std::size_t(v)], index[std::size_t(w)]);
                continue;
            }
            // No node on the stack older than v can be reached from it, so v and all that lies
            // above it on the stack make up one component.
            if (low[std::size_t(v)] == index[std::size_t(v)]) {
                for (;;) {
                    const int32_t w = stack.back();
                    stack.pop_back();
                    onStack[std::size_t(w)] = 0;
                    component[std::size_t(w)] = count;
                    if (w == v)
                        break;
                }
                ++count;
            }
            path.pop_back();
            if (!path.empty()) {
                const int32_t parent = path.back().first;
                // Does what a return from recursion would do, passing the child's lowest index to
                // its parent. If the child just ended a component, its index is higher than the
                // parent's and the minimum stays as it was.
                low[std::size_t(parent)] = std::min(low[std::size_t(parent)], low[std::size_t(v)]);
            }
        }
    }
    return count;
}

// The locations of a process that some path from its initial one reaches
// (all of them without an initial location), and the edges that lie on a
// loop: those whose source and target share a component.
struct ProcessLoops
{
    std::vector<char> reached;
    std::vector<int32_t> component;

    explicit ProcessLoops(const Process& process)
    {
        const int32_t n = process.getLocationCount();
        std::vector<std::vector<int32_t>> next(static_cast<std::size_t>(n));
        // Locations are known by their template numbers here, and both searches below run over
        // this one adjacency list.
        for (int32_t t = 0; t < n; ++t)
            for (const EdgeRef& edge : process.getOutgoingEdges(t))
                next[std::size_t(t)].push_back(edge->getTarget()->getTemplateNumber());
        reached.assign(std::size_t(n), 0);
        if (const Location* initial = process.getInitialLocation()) {
            std::vector<int32_t> pending{initial->getTemplateNumber()};
            // Marked when queued rather than when taken out, so that a location is queued at most
            // once even if many edges lead to it.
            reached[std::size_t(pending.back())] = 1;
            while (!pending.empty()) {
                const int32_t t = pending.back();
                pending.pop_back();
                for (int32_t u : next[std::size_t(t)])
                    if (!reached[std::size_t(u)]) {
                        reached[std::size_t(u)] = 1;
                        pending.push_back(u);
                    }
            }
        } else {
            std::fill(reached.begin(), reached.end(), 1);
        }
        // The components cover unreached locations too; the build skips their edges by the other
        // vector. An edge from a location to itself has both ends in one component and so counts
        // as lying on a loop.
        stronglyConnected(next, component);
    }
};

} // namespace

// Keeps a single arc for each pair of clocks and merges further copies into it. One arc can hold
// both kinds of copy at once, in separate fields.
void CopyGraph::addArc(int32_t source, int32_t target, int32_t lowest, int32_t highest,
                       bool repeatable)
{
    std::vector<Arc>& out = out_[std::size_t(source)];
    auto arc = std::find_if(out.begin(), out.end(), [&](const Arc& a) { return a.target == target; });
    if (arc == out.end()) {
        out.push_back(Arc{});
        // push_back may have moved the arcs, so the iterator is taken anew.
        arc = out.end() - 1;
        arc->target = target;
    }
    const int64_t moves = int64_t(highest) - lowest;
    if (repeatable) {
        // Repeatable copies widen a shared range: 0 to 2 and then -1 to 0 give -1 to 2. Only the
        // range matters, since the number of passes has no limit.
        arc->lowest = arc->repeatable ? std::min(arc->lowest, lowest) : lowest;
        arc->highest = arc->repeatable ? std::max(arc->highest, highest) : highest;
        arc->repeatable = true;
    } else {
        // Copies passed once are summed as well as compared: moves of 2 and 5 leave once at 2,
        // onceMoves at 7 and widest at 5. The sum bounds a run inside a component, the widest a
        // single crossing between components.
        ++arc->once;
        arc->onceMoves = saturated(arc->onceMoves + moves);
        arc->widest = std::max(arc->widest, moves);
    }
}

void CopyGraph::gather(const ExtrapolationInfo& info, std::vector<int64_t>& largest)
{
    const auto raise = [&](uint32_t clock, int64_t value) {
        // Clock 0 is the reference and holds no constant of its own; indices beyond the vector are
        // left out. Magnitudes are kept, so a bound of -7 counts as 7.
        if (clock != 0 && clock < largest.size())
            largest[clock] = std::max(largest[clock], std::abs(value));
    };
    // The two special values are markers rather than constants and would swamp the maximum if they
    // were let in.
    for (const ExtrapolationInfo::BoundMap* bounds : {&info.getLowerBounds(), &info.getUpperBounds()})
        for (const auto& [clock, bound] : *bounds)
            if (bound != ExtrapolationInfo::neverAbstracted && bound != ExtrapolationInfo::noBound)
                raise(uint32_t(clock), bound);
    // A difference counts its constant against both of its clocks, as either may be the one that
    // is copied.
    for (const dbm::difference_t& c : info.getDifferenceConstraints()) {
        raise(c.i, dbm::boundValue(c.bound));
        raise(c.j, dbm::boundValue(c.bound));
    }
}

void CopyGraph::gatherDifferences(const ExtrapolationInfo& info, std::vector<int32_t>& values)
{
    for (const dbm::difference_t& c : info.getDifferenceConstraints())
        values.push_back(dbm::boundValue(c.bound));
}

void CopyGraph::build(const System& system)
{
    // Everything gathered from the model starts afresh, so a second build does not mix with the
    // first; only the work count goes on growing.
    clocks_ = system.getClockCount();
    out_.assign(std::size_t(clocks_), {});
    own_.assign(std::size_t(clocks_), 0);
    ownDifferences_.clear();
    onceMoves_ = 0;
    repeatedMoves_ = false;
    for (const ProcessRef& process : system.getProcesses()) {
        for (int32_t t = 0; t < process->getLocationCount(); ++t)
            if (const Location* location = process->getLocation(t)) {
                // Bounds are gathered from every location, before the test for copies, since a
                // process that copies nothing may still compare clocks that others write.
                gather(location->getExtrapolationInfo(), own_);
                gatherDifferences(location->getExtrapolationInfo(), ownDifferences_);
            }
        bool copies = false;
        for (const EdgeRef& edge : process->getEdges())
            copies |= !edge->getWrittenClocks().empty();
        // Without written clocks there are no arcs to add, so the loop search is spared.
        if (!copies)
            continue;
        const ProcessLoops loops(*process);
        work_ += uint64_t(process->getLocationCount()) + process->getEdges().size();
        for (const EdgeRef& edge : process->getEdges()) {
            const int32_t source = edge->getSource()->getTemplateNumber();
            // An edge leaving a location that no path reaches is never taken, and its copies would
            // only loosen the limits.
            if (!loops.reached[std::size_t(source)])
                continue;
            const bool repeatable = loops.component[std::size_t(source)] ==
                                    loops.component[std::size_t(edge->getTarget()->getTemplateNumber())];
            int64_t moves = 0;
            // The largest span is taken, not the sum, because one pass of an edge carries a
            // constant through one of its copies: spans of 2 and 5 count as 5.
            for (const WrittenClock& written : edge->getWrittenClocks())
                for (const CopyOrigin& origin : written.origins)
                    moves = std::max(moves, origin.offsets.span());
            if (repeatable)
                repeatedMoves_ = repeatedMoves_ || moves != 0;
            else
                onceMoves_ = saturated(onceMoves_ + moves);
            // A clock copied onto itself with default offsets leaves its constants where they are,
            // so it gets no arc.
            for (const WrittenClock& written : edge->getWrittenClocks())
                for (const CopyOrigin& origin : written.origins)
                    if (origin.clock != written.clock || origin.offsets != CopyOffsets()) {
                        // An arc's offsets hold 0, so that their range is
                        // how far a copy may move a constant.
                        addArc(origin.clock, written.clock, std::min(origin.offsets.lowest, 0),
                               std::max(origin.offsets.highest, 0), repeatable);
                        ++work_;
                    }
        }
    }
    // Needs the arcs of all processes, since a loop of copies can run through several of them.
    finish();
}

// Lets the clocks be split by all arcs or by a chosen kind with the same search. Clocks left
// without arcs still get a component each, so the result has an entry for every clock.
template <typename Keep>
std::vector<int32_t> CopyGraph::components(Keep keep, int32_t& count) const
{
    std::vector<std::vector<int32_t>> next(static_cast<std::size_t>(clocks_));
    for (int32_t s = 0; s < clocks_; ++s)
        for (const Arc& a : out_[std::size_t(s)])
            if (keep(a))
                next[std::size_t(s)].push_back(a.target);
    std::vector<int32_t> component;
    count = stronglyConnected(next, component);
    return component;
}

void CopyGraph::finish()
{
    int32_t count = 0;
    component_ = components([](const Arc&) { return true; }, count);
    members_.assign(std::size_t(count), {});
    for (int32_t c = 0; c < clocks_; ++c)
        members_[std::size_t(component_[std::size_t(c)])].push_back(c);
    int32_t loopCount = 0;
    // This split is finer than component_: fewer arcs can only break components apart, so each of
    // these lies inside one of those.
    const std::vector<int32_t> loop = components([](const Arc& a) { return a.repeatable; }, loopCount);

    // A repeatable arc inside a component of repeatable arcs lies on a loop
    // of them, which every clock of the component is on too.
    std::vector<char> taking(std::size_t(loopCount), 0);
    std::vector<char> adding(std::size_t(loopCount), 0);
    growth_.assign(std::size_t(count), 0);
    std::vector<int64_t> once(std::size_t(count), 0);
    std::vector<int64_t> between(std::size_t(count), 0);
    for (int32_t s = 0; s < clocks_; ++s)
        for (const Arc& a : out_[std::size_t(s)]) {
            const bool onLoop = loop[std::size_t(s)] == loop[std::size_t(a.target)];
            // Only the sign of the offsets counts here, because any step taken without end grows
            // without end. A repeatable arc from a clock to itself is a loop already.
            if (a.repeatable && onLoop) {
                taking[std::size_t(loop[std::size_t(s)])] |= a.lowest < 0;
                adding[std::size_t(loop[std::size_t(s)])] |= a.highest > 0;
            }
            const int32_t inside = component_[std::size_t(s)];
            // Arcs that leave the component are added by reach, which would otherwise count them
            // twice.
            if (inside != component_[std::size_t(a.target)])
                continue;
            // Inside a component a run meets each copy off a loop at most
            // once, and before, between and after them crosses each
            // component of repeatable arcs at most once: where no loop moves
            // a constant for ever, a crossing moves it by no more than the
            // arcs between those components.
            const std::size_t x = std::size_t(inside);
            once[x] = saturated(once[x] + a.once);
            growth_[x] = saturated(growth_[x] + a.onceMoves);
            if (a.repeatable && !onLoop)
                between[x] = saturated(between[x] + int64_t(a.highest) - a.lowest);
        }
    for (std::size_t x = 0; x < std::size_t(count); ++x)
        growth_[x] = saturated(growth_[x] + saturatedProduct(once[x] + 1, between[x]));

    // Spreads a mark from the clocks on the flagged loops along arcs of either kind, as a single
    // copy is enough to carry a value out of a loop.
    const auto flowFrom = [&](const std::vector<char>& loops, std::vector<char>& reached) {
        reached.assign(std::size_t(clocks_), 0);
        std::vector<int32_t> pending;
        for (int32_t c = 0; c < clocks_; ++c)
            if (loops[std::size_t(loop[std::size_t(c)])]) {
                reached[std::size_t(c)] = 1;
                pending.push_back(c);
            }
        while (!pending.empty()) {
            const int32_t c = pending.back();
            pending.pop_back();
            for (const Arc& a : out_[std::size_t(c)])
                if (!reached[std::size_t(a.target)]) {
                    reached[std::size_t(a.target)] = 1;
                    pending.push_back(a.target);
                }
        }
    };
    flowFrom(taking, takes_);
    flowFrom(adding, adds_);
    work_ += uint64_t(clocks_);
    for (const std::vector<Arc>& out : out_)
        work_ += 3 * out.size();
}

bool CopyGraph::unbounded(const ExtrapolationInfo& info) const
{
    const auto flags = [&](const std::vector<char>& set, uint32_t clock) {
        // Answers false for the reference clock and for clocks the graph does not know, so a graph
        // not yet built reports nothing as unbounded.
        return clock != 0 && clock < set.size() && set[clock];
    };
    // For a single clock only taking matters: carried back over x := x - 1, x <= 5 becomes x <= 6,
    // then 7, and so on, while adding lowers the constant until it falls below zero, where clocks
    // do not go.
    for (const ExtrapolationInfo::BoundMap* bounds : {&info.getLowerBounds(), &info.getUpperBounds()})
        for (const auto& entry : *bounds)
            if (flags(takes_, uint32_t(entry.first)))
                return true;
    // A difference may be negative as well as positive, so its constant can move away without end
    // in either direction, and both kinds of loop count for both clocks.
    for (const dbm::difference_t& c : info.getDifferenceConstraints())
        if (flags(takes_, c.i) || flags(takes_, c.j) || flags(adds_, c.i) || flags(adds_, c.j))
            return true;
    return false;
}

std::vector<int64_t> CopyGraph::reach(const std::vector<int64_t>& largest) const
{
    // A constant reaches a clock from the clocks its values flow into, each
    // arc moving it by its widest offset range, each component adding its
    // growth; every component comes after those it reaches.
    std::vector<int64_t> reach(members_.size(), 0);
    // Going up through the numbers means that reach[to] is already final when it is read. The
    // vector passed in must have an entry for each clock.
    for (std::size_t x = 0; x < members_.size(); ++x) {
        int64_t base = 0;
        for (int32_t c : members_[x]) {
            base = std::max(base, largest[std::size_t(c)]);
            for (const Arc& a : out_[std::size_t(c)]) {
                const std::size_t to = std::size_t(component_[std::size_t(a.target)]);
                if (to == x)
                    continue;
                int64_t widest = a.widest;
                if (a.repeatable)
                    widest = std::max(widest, int64_t(a.highest) - a.lowest);
                // Constants travel against the arcs, from target to source. If y needs 10 and x is
                // copied into y with a range of 2, x needs 12 even if its own constant is 4.
                base = std::max(base, saturated(reach[to] + widest));
            }
        }
        reach[x] = saturated(base + growth_[x]);
    }
    addWork(uint64_t(clocks_));
    for (const std::vector<Arc>& out : out_)
        addWork(out.size());
    return reach;
}

CopyLimits CopyGraph::limits(const ExtrapolationInfo* query) const
{
    CopyLimits limits;
    // A copy, so the constants of a query never leak into the next one.
    std::vector<int64_t> largest = own_;
    limits.differences = ownDifferences_;
    if (query) {
        gather(*query, largest);
        gatherDifferences(*query, limits.differences);
    }
    const std::vector<int64_t> constants = reach(largest);
    limits.ceilings.assign(std::size_t(clocks_), 0);
    // Clocks of one component share a ceiling, since a constant can pass between any two of them.
    // The cut below neverAbstracted keeps a large sum from being read as that marker and makes it
    // fit 32 bits.
    for (int32_t c = 0; c < clocks_; ++c)
        limits.ceilings[std::size_t(c)] = int32_t(std::min<int64_t>(
            constants[std::size_t(component_[std::size_t(c)])], ExtrapolationInfo::neverAbstracted - 1));
    // Both ends of a difference may be moved, each at most by what copies
    // add to a constant from nothing; where only edges off the loops of
    // their processes copy with offsets, each edge of a run moves either
    // end at most once.
    const std::vector<int64_t> moves = reach(std::vector<int64_t>(std::size_t(clocks_), 0));
    for (int64_t m : moves)
        limits.drift = std::max(limits.drift, saturated(2 * m));
    // The tighter of two valid bounds wins: a largest move of 6 gives 12, but if the edges passed
    // once move only 4 in all, the drift is 8. With a moving edge on a loop the second bound would
    // not hold.
    if (!repeatedMoves_)
        limits.drift = std::min(limits.drift, saturated(2 * onceMoves_));
    // Sorted first because unique drops only equal neighbours: 3, -1, 3 becomes -1, 3.
    std::sort(limits.differences.begin(), limits.differences.end());
    limits.differences.erase(std::unique(limits.differences.begin(), limits.differences.end()),
                             limits.differences.end());
    return limits;
}
