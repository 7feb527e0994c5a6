// The concrete simulator's commands: the initial concrete state, and the
// successor of a concrete state after a chosen transition with the delay
// windows of the transitions enabled after it.
#include "server/client_watch.h"
#include "server/commands.h"
#include "server/session.h"
#include "server/protocol.h"
#include "server/simulation.h"
#include "server/simulation_input.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace server {

namespace {

constexpr const char* inconsistent = "$State_inconsistent_with_current_system";
constexpr const char* violatesInvariant = "$State_violates_invariant";
constexpr const char* notEnabled = "$State_does_not_satisfy_guards_of_transition";

template <typename Visit>
void forEachVariable(System& system, Visit visit)
{
    for (int32_t index : system.getStateVariableList()) visit(system.variable(index));
    for (int32_t index : system.getMetaVariableList()) visit(system.variable(index));
}

int64_t valueCount(const System& system)
{
    return int64_t(system.getStateVariableList().size()) +
           int64_t(system.getMetaVariableList().size()) + system.getClockCount();
}

bool stopped(const std::vector<uint32_t>& rates, int32_t clock)
{
    return (rates[std::size_t(clock / 32)] >> (clock % 32)) & 1u;
}

void writeEmptyWindow(std::ostream& os)
{
    writeDelayBound(os, true, 0.0);
    writeDelayBound(os, false, -1.0);
}

// The delays after which the valuation lies in the zone: both ends with
// their strictness, false when there are none.
struct Window
{
    double lower = 0.0;
    double upper = 0.0;
    bool lowerStrict = false;
    bool upperStrict = false;

    bool of(const dbm::fed_t& zone, const ClockValues& clocks)
    {
        double least = 0.0;
        double greatest = 0.0;
        return zone.delayInterval(clocks.values, uint32_t(clocks.count), &least, &greatest, &lower,
                                  &lowerStrict, &upper, &upperStrict);
    }

    void write(std::ostream& os) const
    {
        writeDelayBound(os, lowerStrict, lower);
        writeDelayBound(os, upperStrict, upper);
    }
};

}  // namespace

void writeDelayBound(std::ostream& os, bool strict, double value)
{
    os << std::fixed << std::setprecision(6);
    if (value == DBL_MIN) {
        os << "-inf 1 ";
    } else if (value == DBL_MAX) {
        os << "inf 1 ";
    } else if (value == std::numeric_limits<double>::infinity()) {
        os << "inf " << (strict ? 1 : 0) << ' ';
    } else {
        os << value << ' ' << (strict ? 1 : 0) << ' ';
    }
}

bool GuardCollector::constrain(const dbm::difference_t* constraints, uint32_t n)
{
    const double* v = inner_->getClockValues()->values;
    for (uint32_t k = 0; k < n; ++k) {
        const dbm::difference_t& c = constraints[k];
        const double bound = dbm::boundValue(c.bound);
        const bool strict = dbm::isStrict(c.bound);
        if (c.i == 0) {
            const double d = -bound - v[c.j];
            if (d > lower) {
                lower = d;
                lowerStrict = strict;
            } else if (d == lower) {
                lowerStrict = lowerStrict || strict;
            }
            continue;
        }
        const double e = v[c.i] - v[c.j];
        if (strict ? e >= bound : e > bound) return false;
        if (c.j != 0) continue;
        const double u = bound - v[c.i];
        if (u < upper) {
            upper = u;
            upperStrict = strict;
        } else if (u == upper) {
            upperStrict = upperStrict || strict;
        }
    }
    return upper > lower || (upper == lower && !lowerStrict && !upperStrict);
}

void writeConcreteState(std::ostream& os, ConcreteState& state)
{
    System& system = *state.getSystem();
    // The invariant test of the state forgives rounding that this exact one
    // does not; such a state is refused rather than taken for a fault of
    // the engine.
    GuardCollector collector(state);
    if (!system.checkInvariants(&collector)) throw ProtocolError("%s", violatesInvariant);
    if (!state.isDelayAllowed(nullptr)) {
        collector.upper = 0.0;
        collector.upperStrict = false;
    }
    std::vector<uint32_t> rates(2 * std::size_t(system.getClockRateWords()));
    system.evaluateClockRates(&state, rates.data());

    os << system.getProcessCount() << ' ';
    for (int32_t p = 0; p < system.getProcessCount(); ++p)
        os << state.getLocation(p)->getTemplateNumber() << ' ';
    os << valueCount(system) << ' ';
    forEachVariable(system, [&](const VariableHandle& variable) { os << variable.getValue(&state) << " 0 "; });
    os << "0 0 ";
    const ClockValues& clocks = *state.getClockValues();
    os << std::fixed << std::setprecision(6);
    for (int32_t k = 1; k < clocks.count; ++k)
        os << clocks.values[k] << ' ' << (stopped(rates, k) ? 0 : 1) << ' ';
    writeDelayBound(os, collector.upperStrict, collector.upper);
}

Transition readTransition(System& system)
{
    const int64_t count = readInteger();
    // A transition moves each process at most once.
    if (count < 0 || count > system.getProcessCount()) throw ProtocolError("%s", inconsistent);
    std::vector<Edge*> edges;
    edges.reserve(std::size_t(count) + 1);
    for (int64_t k = 0; k < count; ++k) {
        const int64_t p = readInteger();
        const int64_t e = readInteger();
        if (p < 0 || p >= system.getProcessCount()) throw ProtocolError("Invalid process number");
        const std::vector<EdgeRef>& list = system.getProcess(int32_t(p))->edgeVector();
        if (e < 0 || e >= int64_t(list.size())) throw ProtocolError("Invalid location number.");
        edges.push_back(list[std::size_t(e)].get());
    }
    edges.push_back(nullptr);
    return system.internTransition(edges.data());
}

bool SuccessorSink::put(Successor* successor)
{
    if (!successor) return true;
    SymbolicState* state = successor->state.get();
    if (!state->inUrgentLocation(-1) && !state->hasEnabledUrgentSync(-1, nullptr))
        state->delay();
    return state->getSystem()->checkInvariants(state);
}

bool PrintConcreteTransitionFilter::put(Successor* successor)
{
    if (!successor) return next->put(nullptr);
    SymbolicState* state = successor->state.get();
    const Transition transition = successor->transition;
    if (!transition[0]) return true;
    for (Transition e = transition; *e; ++e)
        if (!(*e)->evaluateGuard(state)) return false;
    const ClockValues& clocks = *state_.getClockValues();
    Window guards;
    if (!guards.of(state->getZone(), clocks)) return false;
    out_ << (isControllableTransition(transition) ? 0 : 1) << ' ';
    guards.write(out_);

    // The successor stages work on the state, which no stage keeps; the copy
    // keeps the guarded source.
    const PooledState source(state->clone());
    const bool entered = next->put(successor);
    Window successors;
    bool found = false;
    if (entered) {
        dbm::fed_t from = state->getZone();
        System& system = *state->getSystem();
        system.stepBack(*source, transition, from, nullptr, -1, nullptr);
        from.intersectWith(source->getZone());
        found = successors.of(from, clocks);
    }
    if (!found) {
        writeEmptyWindow(out_);
    } else if (source->inUrgentLocation(-1) || source->hasEnabledUrgentSync(-1, nullptr)) {
        // No time may pass before the transition: it is taken now or never.
        if (successors.lower == 0.0 && !successors.lowerStrict) {
            writeDelayBound(out_, false, 0.0);
            writeDelayBound(out_, false, 0.0);
        } else {
            writeEmptyWindow(out_);
        }
    } else {
        successors.write(out_);
    }

    out_ << "0 " << transitionLength(transition) - 1 << ' ';
    for (Transition e = transition; *e; ++e) {
        Process& process = *(*e)->getProcess();
        const std::vector<EdgeRef>& list = process.edgeVector();
        const auto at = std::find_if(list.begin(), list.end(),
                                     [e](const EdgeRef& edge) { return edge.get() == *e; });
        int64_t index = at - list.begin();
        if (at == list.end()) {
            std::cerr << "error Edge not found.\n";
            index = -1;
        }
        out_ << process.getIndex() << ' ' << index << ' ';
    }
    return true;
}

void concreteGetInitial(Session& session)
{
    // The model's code may loop for ever.
    const StopWhenClientGoes watch(session.stop, session.pageBlocks());
    const SystemRef system = session.currentCompiledSystem();
    const std::unique_ptr<ConcreteState> state = ConcreteState::createInitialState(system.get());
    std::ostringstream reply;
    reply << "ok\n";
    writeConcreteState(reply, *state);
    reply << "\n.\n";
    std::cout << reply.str() << std::flush;
}

namespace {

// Reads a real value for an integer variable: truncated toward zero, and
// refused unless it is finite and within the variable's range.
int32_t readVariableValue(const VariableHandle& variable)
{
    const double value = std::trunc(readReal());
    if (!std::isfinite(value) || value < variable.getMin() || value > variable.getMax())
        throw ProtocolError("%s", inconsistent);
    return int32_t(value);
}

void readConcreteState(ConcreteState& state)
{
    System& system = *state.getSystem();
    readReal();  // the delay: read, not used
    if (readInteger() != system.getProcessCount()) throw ProtocolError("%s", inconsistent);
    for (int32_t p = 0; p < system.getProcessCount(); ++p) {
        Process& process = *system.getProcess(p);
        const int64_t n = readInteger();
        if (n < 0 || n >= process.getLocationCount()) throw ProtocolError("%s", inconsistent);
        state.setLocation(p, process.getLocation(int32_t(n)));
    }
    if (readInteger() != valueCount(system)) throw ProtocolError("%s", inconsistent);
    forEachVariable(system, [&state](const VariableHandle& variable) {
        variable.setValue(&state, readVariableValue(variable));
    });
    const ClockValues& clocks = *state.getClockValues();
    for (int32_t k = 0; k < clocks.count; ++k) {
        const double value = readReal();
        // The reference clock is 0 by definition; the others are real
        // clock readings.
        if (!std::isfinite(value) || value < 0.0 || (k == 0 && value != 0.0))
            throw ProtocolError("%s", inconsistent);
        clocks.values[k] = value;
    }
}

// A step records nothing and forgets no state.
StageSetup simulatorSetup(System& system) { return StageSetup{&system, nullptr, Reduction::none}; }

// The model checker's transition stage, as the simulator's steps use it.
pipeline::Filter<SymbolicState, Successor>* simulatorTransitions(FilterConfiguration& registry,
                                                                 System& system,
                                                                 pipeline::ConnectableCollection& members)
{
    pipeline::Filter<SymbolicState, Successor>* transitions = nullptr;
    registry.create(transitions, stages::TRANSITION_FILTER, simulatorSetup(system));
    members.add(transitions);
    if (!transitions) throw Bug("The simulator needs a transition stage");
    return transitions;
}

struct ConcretePipeline
{
    ConcretePipeline(FilterConfiguration& registry, System& system, ConcreteState& state,
                     std::ostream& out)
    {
        const StageSetup setup = simulatorSetup(system);
        transitions = simulatorTransitions(registry, system, members);
        // The plain successor stage, whichever the searches of the model
        // use: the one that splits broadcasts by their receivers' clock
        // guards keeps states until a state's last transition and answers
        // before the successor exists, while the windows are measured on
        // each transition as it comes, with the guards of the receivers it
        // lists.
        pipeline::Filter<Successor, Successor>* successors = new SuccessorFilter(setup.reduction);
        members.add(successors);
        pipeline::Filter<Successor, Successor>* copy = nullptr;
        members.add(registry.create(copy, stages::COPY_FILTER, setup));
        auto* print = new PrintConcreteTransitionFilter(state, out);
        members.add(print);
        auto* sink = new SuccessorSink;
        members.add(sink);

        pipeline::Sink<Successor>* tail = sink;
        for (pipeline::Filter<Successor, Successor>* stage :
             {successors, static_cast<pipeline::Filter<Successor, Successor>*>(print), copy}) {
            if (!stage) continue;
            stage->connect(tail);
            tail = stage;
        }
        transitions->connect(tail);
    }

    pipeline::ConnectableCollection members;
    pipeline::Filter<SymbolicState, Successor>* transitions = nullptr;
};

int32_t channelOf(ConcreteState& state, const Edge* edge)
{
    Expression* sync = edge->getSync().get();
    return sync ? sync->evaluate(&state) : 0;
}

bool listsChannel(const Process& process, int32_t channel)
{
    const std::vector<uint32_t>& set = process.getCspChannels();
    const std::size_t word = std::size_t(channel) / 32;
    return word < set.size() && ((set[word] >> (uint32_t(channel) % 32)) & 1u);
}

// Whether the process can take an edge on the channel value from where it
// is now: its guards hold on the state.
bool canSync(ConcreteState& state, Process& process, int32_t value)
{
    const Location* here = state.getLocation(process.getIndex());
    for (const EdgeRef& edge : process.getOutgoingEdges(here->getTemplateNumber()))
        if (channelOf(state, edge.get()) == value && edge->evaluateIntegerGuard(&state) &&
            edge->evaluateGuard(&state))
            return true;
    return false;
}

// Whether the edges make a step the transition stage would list for the
// state, its guards aside: an edge alone, or one synchronisation on one
// channel element. Of a handshake or broadcast the sender comes first,
// whose updates the receivers see, and every receiver takes the sender's
// channel, a handshake exactly one; a broadcast takes along every process
// that can receive it, and only a handshake or a receiver is never alone.
// Of a CSP synchronisation every edge names the channel, and every
// process that lists the channel takes part. In a state with a committed
// location a step moves a process that is in one. The channels and the
// guards of the processes left out are those of the state, before any
// edge moves.
bool isListedStep(System& system, ConcreteState& state, Transition transition)
{
    if (!transition[0]) return true;
    if (state.inCommittedLocation()) {
        bool committed = false;
        for (Transition e = transition; *e && !committed; ++e)
            committed = (*e)->getSource()->isCommitted();
        if (!committed) return false;
    }
    const int32_t first = channelOf(state, transition[0]);
    const int32_t processes = system.getProcessCount();
    std::vector<bool> taking(std::size_t(processes), false);
    for (Transition e = transition; *e; ++e) taking[std::size_t((*e)->getProcess()->getIndex())] = true;
    if (system.getSyncKind() == ZEPH::SyncKind::csp) {
        int32_t listing = 0;
        if (first > 0)
            for (int32_t p = 0; p < processes; ++p)
                listing += listsChannel(*system.getProcess(p), first) ? 1 : 0;
        // A channel that fewer than two processes list synchronises nothing.
        if (listing < 2) return !transition[1];
        for (Transition e = transition; *e; ++e)
            if (channelOf(state, *e) != first) return false;
        for (int32_t p = 0; p < processes; ++p)
            if (listsChannel(*system.getProcess(p), first) != taking[std::size_t(p)]) return false;
        return true;
    }
    if (first == 0) return !transition[1];
    if (first < 0 || first > system.getChannels().count()) return false;
    int64_t receivers = 0;
    for (Transition e = transition + 1; *e; ++e, ++receivers)
        if (channelOf(state, *e) != -first) return false;
    if (!system.getChannels().get(first).broadcast) return receivers == 1;
    for (int32_t p = 0; p < processes; ++p)
        if (!taking[std::size_t(p)] && canSync(state, *system.getProcess(p), -first)) return false;
    return true;
}

// Watches the transitions the state lists for one that outranks the step
// sent: higher by the order the listing keeps between them, and enabled at
// the state's clock values, before any delay. As in the listing, a
// broadcast is enabled when its sender's guard holds, whichever receivers
// follow it.
class OutrankingSink : public pipeline::Sink<Successor>
{
public:
    OutrankingSink(ConcreteState& state, Transition step) : state_(state), step_(step) {}

    bool put(Successor* successor) override
    {
        if (successor && successor->transition[0] &&
            higherPriority(successor->state.get(), successor->transition, step_) &&
            enabled(successor->transition))
            outranked = true;
        return true;
    }

    bool outranked = false;

private:
    bool enabled(Transition listed)
    {
        const int32_t value = channelOf(state_, listed[0]);
        const ChannelTable& channels = state_.getSystem()->getChannels();
        const bool broadcast = value > 0 && value <= channels.count() && channels.get(value).broadcast;
        for (Transition e = listed; *e; ++e) {
            if (!(*e)->evaluateIntegerGuard(&state_) || !(*e)->evaluateGuard(&state_)) return false;
            if (broadcast) break;
        }
        return true;
    }

    ConcreteState& state_;
    Transition step_;
};

// Whether the state lists a transition that the model's priorities put
// before the step, so that the listing would not offer the step there.
bool isOutranked(FilterConfiguration& registry, System& system, ConcreteState& state,
                 Transition step)
{
    if (!system.hasPriorities() || !step[0]) return false;
    pipeline::ConnectableCollection members;
    pipeline::Filter<SymbolicState, Successor>* transitions = simulatorTransitions(registry, system, members);
    auto* sink = new OutrankingSink(state, step);
    members.add(sink);
    transitions->connect(sink);

    SymbolicState* symbolic = SymbolicState::allocate(&system);
    PooledState guard(symbolic);
    state.copyDiscreteInto(*symbolic);
    members.start();
    guard.release();
    transitions->put(symbolic);
    members.finish();
    return sink->outranked;
}

}  // namespace

void concreteGetSuccessor(Session& session)
{
    // The model's code may loop for ever.
    const StopWhenClientGoes watch(session.stop, session.pageBlocks());
    SystemRef system;
    std::optional<ConcreteState> read;
    Transition transition = nullptr;
    try {
        system = session.currentCompiledSystem();
        read.emplace(system.get());
        readConcreteState(*read);
        if (!system->checkInvariants(&*read)) throw ProtocolError("%s", violatesInvariant);
        transition = readTransition(*system);
    } catch (...) {
        // What is left of the state and transition belongs to this command,
        // not to the next ones.
        skipPastEndMark();
        throw;
    }
    skipToEndMark();
    FilterConfiguration& registry = session.currentModelChecker().getFilterConfiguration();
    ConcreteState& state = *read;

    if (!isListedStep(*system, state, transition) || isOutranked(registry, *system, state, transition))
        throw ProtocolError("%s", notEnabled);

    // Later guards see the locations that earlier edges moved to. An edge
    // that leaves another location than its process is in, or a second edge
    // of a process, is no step of the state: taking it would make up one.
    std::vector<bool> moved(std::size_t(system->getProcessCount()), false);
    for (Transition e = transition; *e; ++e) {
        const int32_t p = (*e)->getProcess()->getIndex();
        if (moved[std::size_t(p)] || state.getLocation(p) != (*e)->getSource() ||
            !(*e)->evaluateIntegerGuard(&state) || !(*e)->evaluateGuard(&state))
            throw ProtocolError("%s", notEnabled);
        moved[std::size_t(p)] = true;
        state.setLocation(p, (*e)->getTarget());
    }
    system->applyUpdates(&state, transition);
    if (!system->checkInvariants(&state)) throw ProtocolError("%s", violatesInvariant);

    std::ostringstream reply;
    reply << "ok\n";
    writeConcreteState(reply, state);

    SymbolicState* symbolic = SymbolicState::allocate(system.get());
    PooledState guard(symbolic);
    state.copyDiscreteInto(*symbolic);
    const ClockValues& clocks = *state.getClockValues();
    if (!system->checkInvariants(symbolic) ||
        !symbolic->getZone().containsRealPoint(clocks.values, uint32_t(clocks.count)))
        throw ProtocolError("%s", violatesInvariant);
    reply << "ok\n";
    {
        ConcretePipeline stages(registry, *system, state, reply);
        stages.members.start();
        guard.release();
        stages.transitions->put(symbolic);
        stages.members.finish();
    }
    reply << "\n.\n";
    std::cout << reply.str() << std::flush;
}

}  // namespace server
