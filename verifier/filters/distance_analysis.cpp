/*
 * Numbers the edges of a system, indexes them by the variables and channels they use, and spreads
 * distances backwards from a property over that index. The constructor builds the index first and
 * then marks the reachable locations, since canFire needs both. computeDistances seeds relax with
 * the edges that affect the property; expand, followReads and pushPartners then gather the edges
 * to visit next. Marks and distances are stored in the system's own edges and locations, so
 * another analysis of the same system overwrites them. writeGraph reads the distances back and
 * therefore belongs after computeDistances.
 */
#include "verifier/filters/distance_analysis.h"

#include <deque>
#include <iostream>
#include <set>
#include <string>

#include "verifier/system/channel.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/variable.h"

namespace {

// A product that wraps around at 32 bits instead of overflowing.
int32_t product(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

Variable* variableOf(const System& system, int32_t number)
{
    // Valid numbers run from 0 to the count less one; the check comes first so that a bad number
    // from an expression ends in a Bug instead of a lookup.
    if (number < 0 || number >= system.getVariableCount())
        throw Bug("Variable " + std::to_string(number) + " is not in the system");
    return system.getVariable(number);
}

} // namespace

int32_t DistanceAnalysis::add(int32_t x, int32_t y)
{
    if (x == INF)
        return INF;
    // Added as unsigned because signed overflow is undefined in C++; a wrapped sum shows up as one
    // below x.
    const int32_t sum = int32_t(uint32_t(x) + uint32_t(y));
    // INF - 1 means very far but still reachable, so it must stay distinct from INF. For example
    // 2147483640 + 10 wraps to a negative number and gives 2147483646. The result is never below
    // x, which is what lets relax stop on cycles.
    return sum == INF || sum < x ? INF - 1 : sum;
}

DistanceAnalysis::DistanceAnalysis(System* system, const DistanceWeights& weights)
    : edgeWeight_(weights.edge),
      processWeight_(weights.process),
      locationWeight_(weights.location),
      edgeCountWeight_(weights.edgeCount),
      clocks_(weights.clocks),
      system_(system),
      processCount_(system ? system->getProcessCount() : 0)
{
    // The initialiser list has already run by now, which is why processCount_ tests the pointer
    // for itself.
    if (!system)
        throw Bug("Distance analysis without a system");
    for (int32_t p = 0; p < processCount_; ++p) {
        const Process& process = *system->getProcess(p);
        for (const EdgeRef& edge : process.getEdges()) {
            // The number is the edge's position in edges_, so it must be taken before the push.
            const int32_t n = int32_t(edges_.size());
            edges_.push_back(edge);
            numbers_.emplace(edge.get(), n);
            index(n, edge->getIntegerGuard().get());
            // Without clocks this guard is left out of the index, though expand still follows its
            // reads.
            if (clocks_)
                index(n, edge->getGuard().get());
            index(n, edge->getSync().get());
            index(n, edge->getAssignment().get());
            // The sign gives the direction: 3 files the edge as an emitter on channel 3, -3 as a
            // receiver on the same key 3. A 0 is filed in neither map.
            for (int32_t c : edge->getChannelValues()) {
                if (c > 0)
                    file(emitters_, c, n);
                else if (c < 0)
                    file(receivers_, -c, n);
            }
        }
        // Marks may remain from an earlier analysis of the same system, and markReachable would
        // skip a location that is already marked without looking at its edges.
        for (int32_t l = 0; l < process.getLocationCount(); ++l)
            if (Location* location = process.getLocation(l))
                location->setDistanceMark(false);
    }
    // Must wait until every process is indexed: an edge's partner may belong to a process with a
    // higher number.
    markReachable();
}

void DistanceAnalysis::index(int32_t number, const Expression* expression)
{
    if (!expression)
        return;
    for (int32_t v : expression->getWrites())
        if (counts(v))
            file(writers_, v, number);
    for (int32_t v : expression->getReads())
        if (counts(v))
            file(readers_, v, number);
}

// Edges arrive in their numbers' order, so appending keeps a list sorted and
// a repeat can only be the last entry.
void DistanceAnalysis::file(std::map<int32_t, EdgeList>& map, int32_t key, int32_t number)
{
    EdgeList& list = map[key];
    if (list.empty() || list.back() != number)
        list.push_back(number);
}

// With clocks analysed every variable counts and the number is not looked up; otherwise clocks are
// dropped here, so they never enter writers_ or readers_.
bool DistanceAnalysis::counts(int32_t variable) const
{
    return clocks_ || !dynamic_cast<ClockVariable*>(variableOf(*system_, variable));
}

const Channel& DistanceAnalysis::channel(int32_t number) const
{
    const ChannelTable& channels = system_->getChannels();
    // Channel numbers start at 1 and the count itself is valid: with three channels, 1 to 3 pass
    // while 0 and 4 throw.
    if (number < 1 || number > channels.count())
        throw Bug("Channel " + std::to_string(number) + " is not in the channel table");
    return channels.get(number);
}

bool DistanceAnalysis::hasReachedPartner(const std::map<int32_t, EdgeList>& map, int32_t channel,
                                         const Process* process) const
{
    const auto it = map.find(channel);
    if (it == map.end())
        return false;
    // A process cannot synchronise with itself, so edges of the same process are passed over; one
    // partner elsewhere with a marked source is enough.
    for (int32_t n : it->second) {
        const Edge& partner = *edges_[std::size_t(n)];
        if (partner.getProcess() != process && partner.getSource()->getDistanceMark())
            return true;
    }
    return false;
}

// The answer depends on the marks set so far. While markReachable runs, a false can become true
// later, but a true stays true, because marks are only added.
bool DistanceAnalysis::canFire(const Edge& edge) const
{
    if (!edge.getSource()->getDistanceMark())
        return false;
    const ChannelValues& values = edge.getChannelValues();
    if (values.empty())
        return true;
    // One usable value is enough. A 0 needs no partner, a broadcast sender does not wait for
    // receivers, and a receiver needs a reached emitter even on a broadcast channel.
    for (int32_t c : values) {
        if (c == 0)
            return true;
        if (c > 0 && (channel(c).broadcast || hasReachedPartner(receivers_, c, edge.getProcess())))
            return true;
        if (c < 0 && hasReachedPartner(emitters_, -c, edge.getProcess()))
            return true;
    }
    return false;
}

// Breadth first from the initial locations. An edge that waits for a partner
// in a location not reached yet is kept aside and tried again once the queue
// runs dry.
void DistanceAnalysis::markReachable()
{
    std::deque<Location*> queue;
    for (int32_t p = 0; p < processCount_; ++p)
        if (Location* initial = system_->getProcess(p)->getInitialLocation())
            queue.push_back(initial);
    EdgeList deferred;
    for (;;) {
        while (!queue.empty()) {
            Location* location = queue.front();
            queue.pop_front();
            // Targets are queued without a look at their mark, so a location can be queued several
            // times; expanding it once also keeps an edge from being deferred twice.
            if (location->getDistanceMark())
                continue;
            location->setDistanceMark(true);
            const Process& process = *system_->getProcess(location->getProcessIndex());
            for (const EdgeRef& edge : process.getOutgoingEdges(location->getTemplateNumber())) {
                if (canFire(*edge))
                    queue.push_back(edge->getTarget());
                else
                    deferred.push_back(number(*edge));
            }
        }
        // Edges that still wait are moved to the front in place. With 4, 7 and 9 deferred and only
        // 7 able to fire, 4 and 9 end up in the first two slots and kept is 2. The list is not
        // resized inside the loop, which would invalidate the iteration.
        std::size_t kept = 0;
        for (int32_t n : deferred) {
            const Edge& edge = *edges_[std::size_t(n)];
            if (canFire(edge))
                queue.push_back(edge.getTarget());
            else
                deferred[kept++] = n;
        }
        // No deferred edge could fire, so no further mark can appear and the marking is complete.
        if (queue.empty())
            return;
        deferred.resize(kept);
    }
}

// The price of involving another process grows with the size of the given one. With distance 1,
// weights 10, 2 and 1, three locations and four edges, it is 1 + 10 + 6 + 4 = 21.
int32_t DistanceAnalysis::processCost(const Process& process, int32_t distance) const
{
    int32_t cost = add(distance, processWeight_);
    cost = add(cost, product(locationWeight_, process.getLocationCount()));
    return add(cost, product(edgeCountWeight_, int32_t(process.getEdges().size())));
}

bool DistanceAnalysis::computeDistances(Expression* property)
{
    if (!property)
        throw Bug("Distance analysis without a property");
    // relax only ever lowers an edge's distance, so values from an earlier property have to be
    // reset to INF first. The reachability marks do not depend on the property and are kept.
    for (int32_t p = 0; p < processCount_; ++p) {
        const Process& process = *system_->getProcess(p);
        for (int32_t l = 0; l < process.getLocationCount(); ++l)
            if (Location* location = process.getLocation(l))
                location->setDistance(INF);
        for (const EdgeRef& edge : process.getEdges())
            edge->setDistance(INF);
    }
    bool found = false;
    // Reading a location variable seeds the edges that enter that location; reading another
    // variable seeds the edges that write it, in whichever process. Each seed starts at 1, the
    // step of taking the edge itself.
    for (int32_t v : property->getReads()) {
        Variable* variable = variableOf(*system_, v);
        if (const auto* at = dynamic_cast<LocationVariable*>(variable)) {
            if (at->getProcess() < 0 || at->getProcess() >= processCount_)
                throw Bug("Location variable of a process not in the system");
            const Process& process = *system_->getProcess(at->getProcess());
            for (const EdgeRef& edge :
                 process.getIncomingEdges(at->getLocation()->getTemplateNumber()))
                relax(number(*edge), 1);
            found = true;
        } else if (const auto it = writers_.find(v); it != writers_.end()) {
            for (int32_t n : it->second)
                relax(n, 1);
            found = true;
        }
    }
    // This holds even when none of the seeded edges can fire and every distance has stayed INF.
    if (found)
        return true;
    DeadlockScanner scanner;
    property->accept(scanner);
    return !scanner.hasDeadlock();
}

void DistanceAnalysis::relax(int32_t edge, int32_t distance)
{
    // A Bug thrown during an earlier relaxation may have left entries behind.
    pending_.clear();
    pending_.emplace_back(edge, distance);
    while (!pending_.empty()) {
        // Copied rather than bound by reference, since the entry is gone after the pop.
        const auto [n, a] = pending_.back();
        pending_.pop_back();
        Edge& e = *edges_[std::size_t(n)];
        // Only a strictly smaller distance goes on, so a path that returns to an edge is dropped
        // and cycles end. An edge that cannot fire keeps INF and passes nothing to its
        // predecessors.
        if (a >= e.getDistance() || !canFire(e))
            continue;
        e.setDistance(a);
        e.getSource()->setDistance(a);
        calls_.clear();
        expand(e, a);
        // Reversed, so that the first call is on top and its whole
        // relaxation is done before the second starts, as a recursive
        // relaxation would do it.
        pending_.insert(pending_.end(), calls_.rbegin(), calls_.rend());
    }
}

void DistanceAnalysis::expand(const Edge& edge, int32_t distance)
{
    const Process& process = *edge.getProcess();
    // Within the process, the step before this edge is one that enters its source, at the price of
    // the edge weight alone.
    for (const EdgeRef& incoming : process.getIncomingEdges(edge.getSource()->getTemplateNumber()))
        calls_.emplace_back(number(*incoming), add(distance, edgeWeight_));
    const int32_t cost = processCost(process, distance);
    followReads(edge.getIntegerGuard().get(), process, cost);
    followReads(edge.getGuard().get(), process, cost);
    followReads(edge.getSync().get(), process, cost);
    followReads(edge.getAssignment().get(), process, cost);
    // The target's invariant has to hold on arrival, so writers of what it reads matter as much as
    // those of the guards.
    followReads(edge.getTarget()->getInvariant().get(), process, cost);
    // A receiver needs some emitter, while a sender needs a receiver only when the channel is not
    // broadcast.
    for (int32_t c : edge.getChannelValues()) {
        if (c < 0)
            pushPartners(emitters_, -c, &process, cost);
        else if (c > 0 && !channel(c).broadcast)
            pushPartners(receivers_, c, &process, cost);
    }
}

void DistanceAnalysis::followReads(const Expression* expression, const Process& process,
                                   int32_t distance)
{
    if (!expression)
        return;
    const int32_t cost = processCost(process, distance);
    for (int32_t v : expression->getReads()) {
        if (!counts(v))
            continue;
        const auto it = writers_.find(v);
        if (it == writers_.end())
            continue;
        // Writers in the same process are left out; that process is covered by the incoming edges
        // expand follows.
        for (int32_t n : it->second)
            if (edges_[std::size_t(n)]->getProcess() != &process)
                calls_.emplace_back(n, cost);
    }
}

void DistanceAnalysis::pushPartners(const std::map<int32_t, EdgeList>& map, int32_t channel,
                                    const Process* process, int32_t distance)
{
    const auto it = map.find(channel);
    if (it == map.end())
        return;
    for (int32_t n : it->second)
        if (edges_[std::size_t(n)]->getProcess() != process)
            calls_.emplace_back(n, distance);
}

bool DistanceAnalysis::isLocal(int32_t variable, const Process* process) const
{
    const auto writers = writers_.find(variable);
    // A variable that no indexed edge writes carries no influence between processes, so it counts
    // as local even if several read it. Clocks land here when they are not analysed, which keeps
    // them out of the graph.
    if (writers == writers_.end())
        return true;
    for (int32_t n : writers->second)
        if (edges_[std::size_t(n)]->getProcess() != process)
            return false;
    if (const auto readers = readers_.find(variable); readers != readers_.end()) {
        for (int32_t n : readers->second)
            if (edges_[std::size_t(n)]->getProcess() != process)
                return false;
    }
    return true;
}

namespace {

// What the graph shows of one process.
struct ProcessSummary
{
    int32_t smallest = DistanceAnalysis::INF;
    // Printed only for a process with a finite smallest distance, which has at least one edge, so
    // this start value never shows.
    int32_t largest = INT32_MIN;
    std::set<int32_t> reads;
    std::set<int32_t> writes;
    std::set<int32_t> emits;
    std::set<int32_t> receives;
};

} // namespace

void DistanceAnalysis::writeGraph(std::ostream& os) const
{
    std::vector<ProcessSummary> summaries(static_cast<std::size_t>(processCount_));
    std::vector<std::string> irrelevant;
    std::set<int32_t> variables;
    std::set<int32_t> channels;
    for (int32_t p = 0; p < processCount_; ++p) {
        const Process& process = *system_->getProcess(p);
        ProcessSummary& summary = summaries[std::size_t(p)];
        for (const EdgeRef& edge : process.getEdges()) {
            summary.smallest = std::min(summary.smallest, edge->getDistance());
            summary.largest = std::max(summary.largest, edge->getDistance());
            for (int32_t v : edge->getReads())
                if (!isLocal(v, &process))
                    summary.reads.insert(v);
            for (int32_t v : edge->getWrites())
                if (!isLocal(v, &process))
                    summary.writes.insert(v);
            for (int32_t c : edge->getChannelValues()) {
                if (c > 0)
                    summary.emits.insert(c);
                else if (c < 0 && emitters_.count(-c))
                    summary.receives.insert(-c);
            }
        }
        // A process without edges, or with none that got a distance, is only listed by name. Its
        // variables and channels are not collected, and the arrows below skip it too, so each
        // arrow has its nodes.
        if (summary.smallest == INF) {
            irrelevant.push_back(process.getName());
            continue;
        }
        variables.insert(summary.reads.begin(), summary.reads.end());
        variables.insert(summary.writes.begin(), summary.writes.end());
        channels.insert(summary.emits.begin(), summary.emits.end());
        channels.insert(summary.receives.begin(), summary.receives.end());
    }

    os << "digraph distances {\n";
    os << "  params[shape=box,label=\"Edge distance       = " << edgeWeight_
       << "\\nProcess distance   = " << processWeight_
       << "\\nProcess L distance = " << locationWeight_
       << "\\nProcess E distance = " << edgeCountWeight_
       << "\\nAnalysing clocks   : " << (clocks_ ? 1 : 0);
    if (!irrelevant.empty()) {
        os << "\\nIrrelevant processes:\\n" << irrelevant[0];
        // Breaks the line after every third name: of four names, the fourth starts a new line.
        for (std::size_t i = 1; i < irrelevant.size(); ++i)
            os << (i % 3 == 0 ? ",\\n" : ", ") << irrelevant[i];
        os << ".";
    }
    os << "\"];\n";

    os << "  subgraph cluste_procs {\n    node [shape=ellipse,style=filled];\n";
    for (int32_t p = 0; p < processCount_; ++p) {
        const ProcessSummary& summary = summaries[std::size_t(p)];
        if (summary.smallest == INF)
            continue;
        const Process& process = *system_->getProcess(p);
        os << "    proc" << p << "[label=\"" << process.getName() << "\\n(L="
           << process.getLocationCount() << ",E=" << process.getEdges().size() << ")\\n["
           << summary.smallest << ":";
        if (summary.largest == INF)
            os << "inf";
        else
            os << summary.largest;
        os << "]\"];\n";
    }
    os << "  }\n";

    os << "  subgraph cluste_vars {\n    node [shape=rectangle,color=blue];\n";
    for (int32_t v : variables)
        os << "    var" << v << "[label=\"" << variableOf(*system_, v)->getName() << "\"];\n";
    os << "  }\n";

    os << "  subgraph cluste_chans {\n    node [shape=diamond,color=red];\n";
    for (int32_t c : channels) {
        os << "    chan" << c << "[label=\"" << channel(c).name << "\"];\n";
    }
    os << "  }\n";

    for (int32_t p = 0; p < processCount_; ++p) {
        const ProcessSummary& summary = summaries[std::size_t(p)];
        if (summary.smallest == INF)
            continue;
        // In dot such a statement sets the defaults for the arrows after it, so the style is set
        // again for each process before its outgoing arrows and once more before its incoming
        // ones.
        os << "  edge[style=bold,color=blue,weight=100];\n";
        for (int32_t v : summary.writes)
            os << "    proc" << p << " -> var" << v << ";\n";
        for (int32_t c : summary.emits)
            os << "    proc" << p << " -> chan" << c << ";\n";
        os << "  edge [style=solid,color=darkgreen,weight=1];\n";
        for (int32_t v : summary.reads)
            os << "    var" << v << " -> proc" << p << ";\n";
        for (int32_t c : summary.receives)
            os << "    chan" << c << " -> proc" << p << ";\n";
    }
    os << "}\n";
    os.flush();
}
