// The concrete simulator's commands: the initial concrete state, and the
// successor of a concrete state after a chosen transition with the delay
// windows of the engine's steps from it.
#include "server/client_watch.h"
#include "server/commands.h"
#include "server/session.h"
#include "server/protocol.h"
#include "server/simulation.h"
#include "server/simulation_input.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/state_decorators.h"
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

// The delays after which the valuation lies in the zone: both ends with
// their strictness, false when there are none.
struct Window
{
    DelayEnd lower;
    DelayEnd upper;

    bool of(const dbm::fed_t& zone, const ExactValuation& clocks)
    {
        return clocks.window(zone, lower, upper);
    }

    // Whether it holds with no delay.
    bool now(const ExactValuation& clocks) const
    {
        return !lower.strict && clocks.compare(lower, DelayEnd{}) == 0;
    }

    // Where no time may pass, only the delay 0.
    void write(std::ostream& os, const ExactValuation& clocks, bool delayable) const
    {
        if (!delayable) {
            writeDelayBound(os, false, 0.0);
            writeDelayBound(os, false, 0.0);
            return;
        }
        writeDelayBound(os, lower.strict, clocks.measure(lower));
        writeDelayBound(os, upper.strict, clocks.measure(upper));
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
    for (uint32_t k = 0; k < n; ++k) {
        const dbm::difference_t& c = constraints[k];
        const int64_t bound = dbm::boundValue(c.bound);
        const bool strict = dbm::isStrict(c.bound);
        if (c.i == 0) {
            clocks_->keepLater(lower, DelayEnd{-bound, int32_t(c.j), false, strict});
            continue;
        }
        if (!clocks_->satisfies(int32_t(c.i), int32_t(c.j), c.bound)) return false;
        if (c.j == 0) clocks_->keepEarlier(upper, DelayEnd{bound, int32_t(c.i), false, strict});
    }
    return clocks_->between(lower, upper);
}

void writeConcreteState(std::ostream& os, ConcreteState& state, const ExactValuation& clocks)
{
    System& system = *state.getSystem();
    GuardCollector collector(state, clocks);
    if (!system.checkInvariants(&collector)) throw ProtocolError("%s", violatesInvariant);
    if (!state.isDelayAllowed(nullptr)) collector.upper = DelayEnd{};
    std::vector<uint32_t> rates(2 * std::size_t(system.getClockRateWords()));
    system.evaluateClockRates(&state, rates.data());

    os << system.getProcessCount() << ' ';
    for (int32_t p = 0; p < system.getProcessCount(); ++p)
        os << state.getLocation(p)->getTemplateNumber() << ' ';
    os << valueCount(system) << ' ';
    forEachVariable(system, [&](const VariableHandle& variable) { os << variable.getValue(&state) << " 0 "; });
    os << "0 0 ";
    const ClockValues& values = *state.getClockValues();
    os << std::fixed << std::setprecision(6);
    for (int32_t k = 1; k < values.count; ++k)
        os << values.values[k] << ' ' << (stopped(rates, k) ? 0 : 1) << ' ';
    // No end is written as the largest double, "inf 1".
    const DelayEnd& upper = collector.upper;
    writeDelayBound(os, upper.strict, upper.infinite ? DBL_MAX : clocks.measure(upper));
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

namespace {

// A step records nothing and forgets no state.
StageSetup simulatorSetup(System& system) { return StageSetup{&system, nullptr, Reduction::none}; }

// The steps of a symbolic state as the searches take them: the transition
// stage, the copy stage (which applies the priorities), the successor
// stage (which splits a broadcast by its receivers' clock guards) and, when
// asked, the delay stage, into the sink. The successor stage records into
// `source` the part of the state each step leaves from.
struct StepPipeline
{
    StepPipeline(FilterConfiguration& registry, System& system, pipeline::Sink<Successor>& sink,
                 bool delay, SymbolicState* source = nullptr)
    {
        const StageSetup setup = simulatorSetup(system);
        registry.create(transitions, stages::TRANSITION_FILTER, setup);
        members.add(transitions);
        SuccessorFilter* successors = nullptr;
        members.add(registry.create(successors, stages::SUCCESSOR_FILTER, setup));
        if (!transitions || !successors) throw Bug("The simulator needs transition and successor stages");
        successors->setRecordSource(source);
        using Stage = pipeline::Filter<Successor, Successor>;
        Stage* copy = nullptr;
        Stage* delays = nullptr;
        members.add(registry.create(copy, stages::COPY_FILTER, setup));
        if (delay) members.add(registry.create(delays, stages::DELAY_FILTER, setup));

        pipeline::Sink<Successor>* tail = &sink;
        for (Stage* stage : {delays, static_cast<Stage*>(successors), copy}) {
            if (!stage) continue;
            stage->connect(tail);
            tail = stage;
        }
        transitions->connect(tail);
    }

    // Takes the state.
    void run(PooledState state)
    {
        members.start();
        transitions->put(state.release());
        members.finish();
    }

    pipeline::ConnectableCollection members;
    pipeline::Filter<SymbolicState, Successor>* transitions = nullptr;
};

// The region of the exact clock values, with the concrete state's
// locations and values, under the invariants: the point the engine's stages
// step from. The invariants' constants are whole, so the region satisfies
// them exactly where the clock values do.
PooledState pointOf(ConcreteState& state, const ExactValuation& clocks)
{
    System& system = *state.getSystem();
    PooledState point(SymbolicState::allocate(&system));
    state.copyDiscreteInto(*point);
    if (!clocks.restrictTo(point->getZone()) || !system.checkInvariants(point.get()))
        throw ProtocolError("%s", violatesInvariant);
    return point;
}

// Runs a transition's updates on the concrete state and, exactly, on its
// clock values.
class ExactUpdates : public StateDecorator
{
public:
    ExactUpdates(ConcreteState& state, ExactValuation& clocks) : StateDecorator(&state), clocks_(clocks) {}

    void updateValue(uint32_t clock, int32_t value) override
    {
        inner_->updateValue(clock, value);
        clocks_.setWhole(int32_t(clock), value);
    }
    void updateClock(uint32_t i, uint32_t j) override
    {
        inner_->updateClock(i, j);
        clocks_.copy(int32_t(i), int32_t(j));
    }
    // The state's double stays at or above every whole number its exact
    // value is at or above, so the two agree on what is negative.
    bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) override
    {
        return clocks_.copy(int32_t(i), int32_t(j), offset) && inner_->updateClockOffset(i, j, offset);
    }
    void setClockValue(uint32_t clock, double value) override
    {
        if (!clocks_.setDouble(int32_t(clock), value)) throw ProtocolError("%s", violatesInvariant);
        inner_->setClockValue(clock, value);
    }

private:
    ExactValuation& clocks_;
};

// Keeps the state of the successor put into it.
class KeepState : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* successor) override
    {
        if (successor) state = successor->state.take();
        return true;
    }

    PooledState state;
};

// The point and every valuation that time leads to from it, as the delay
// stage lets it pass after a step.
PooledState delayedFrom(FilterConfiguration& registry, PooledState point)
{
    System& system = *point->getSystem();
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    const std::unique_ptr<pipeline::Connectable> owner(
        registry.create(delay, stages::DELAY_FILTER, simulatorSetup(system)));
    KeepState kept;
    if (!delay) return point;
    delay->connect(&kept);
    Successor successor{std::move(point), emptyTransition(), {}};
    delay->put(&successor);
    if (!kept.state) throw ProtocolError("%s", violatesInvariant);
    return std::move(kept.state);
}

// Finds among the steps the one of the edges sent: its first edge (the
// sender) first, the others in any order. The step is taken as listed, its
// updates in the listed order.
class MatchStep : public pipeline::Sink<Successor>
{
public:
    explicit MatchStep(Transition sent) : sent_(sent), length_(transitionLength(sent)) {}

    bool put(Successor* successor) override
    {
        if (successor && successor->transition[0] == sent_[0] && !found &&
            transitionLength(successor->transition) == length_ &&
            within(successor->transition, sent_) && within(sent_, successor->transition))
            found = successor->state->DiscreteState::getSystem()->internTransition(
                successor->transition);
        return true;
    }

    Transition found = nullptr;

private:
    static bool within(Transition a, Transition b)
    {
        for (Transition e = a; *e; ++e)
            if (std::find(b, b + transitionLength(b) - 1, *e) == b + transitionLength(b) - 1)
                return false;
        return true;
    }

    Transition sent_;
    int32_t length_;
};

// Writes the concrete transition text of each step whose successor some
// delay the state allows reaches: the delays after which the step may be
// taken (the part of the state it leaves from, which the successor stage
// records) and those after which its successor satisfies the target
// invariants.
class PrintConcreteTransitionSink : public pipeline::Sink<Successor>
{
public:
    PrintConcreteTransitionSink(ConcreteState& state, const ExactValuation& clocks, SymbolicState& source,
                                std::ostream& out)
        : state_(state), clocks_(clocks), source_(source), delayable_(state.isDelayAllowed(nullptr)),
          out_(out)
    {
    }

    bool put(Successor* successor) override
    {
        if (!successor || !successor->transition[0]) return true;
        const Transition transition = successor->transition;
        Window guards;
        if (!guards.of(source_.getZone(), clocks_)) return true;
        dbm::fed_t from = successor->state->getZone();
        state_.getSystem()->stepBack(source_, transition, from, nullptr, -1, nullptr);
        from.intersectWith(source_.getZone());
        Window successors;
        if (!successors.of(from, clocks_)) return true;
        // Where no time may pass the point stands for its whole zone, from
        // which a window would measure how long it may not wait.
        if (!delayable_ && (!guards.now(clocks_) || !successors.now(clocks_))) return true;

        out_ << (isControllableTransition(transition) ? 0 : 1) << ' ';
        guards.write(out_, clocks_, delayable_);
        successors.write(out_, clocks_, delayable_);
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

private:
    ConcreteState& state_;
    const ExactValuation& clocks_;
    SymbolicState& source_;
    const bool delayable_;
    std::ostream& out_;
};

}  // namespace

void concreteGetInitial(Session& session)
{
    // The model's code may loop for ever.
    const StopWhenClientGoes watch(session.stop, session.pageBlocks());
    const SystemRef system = session.currentCompiledSystem();
    const std::unique_ptr<ConcreteState> state = ConcreteState::createInitialState(system.get());
    std::ostringstream reply;
    reply << "ok\n";
    writeConcreteState(reply, *state, ExactValuation(state->getClockValues()->count));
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

void readConcreteState(ConcreteState& state, ExactValuation& exact)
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
        const std::string text = readRealText();
        const double value = std::strtod(text.c_str(), nullptr);
        // The reference clock is 0 by definition; the others are real
        // clock readings.
        if (!std::isfinite(value) || !exact.set(k, text) || (k == 0 && !exact.isZero(k)))
            throw ProtocolError("%s", inconsistent);
        clocks.values[k] = value;
    }
}

}  // namespace

void concreteGetSuccessor(Session& session)
{
    // The model's code may loop for ever.
    const StopWhenClientGoes watch(session.stop, session.pageBlocks());
    SystemRef system;
    std::optional<ConcreteState> read;
    std::optional<ExactValuation> exact;
    PooledState point;
    Transition transition = nullptr;
    try {
        system = session.currentCompiledSystem();
        read.emplace(system.get());
        exact.emplace(read->getClockValues()->count);
        readConcreteState(*read, *exact);
        point = pointOf(*read, *exact);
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
    ExactValuation& clocks = *exact;

    // The step is one the engine takes from the point, before any delay.
    if (transition[0]) {
        MatchStep match(transition);
        StepPipeline steps(registry, *system, match, false);
        steps.run(std::move(point));
        if (!match.found) throw ProtocolError("%s", notEnabled);
        transition = match.found;
        for (Transition e = transition; *e; ++e)
            state.setLocation((*e)->getProcess()->getIndex(), (*e)->getTarget());
    }
    ExactUpdates updates(state, clocks);
    system->applyUpdates(&updates, transition);
    PooledState successor = pointOf(state, clocks);

    std::ostringstream reply;
    reply << "ok\n";
    writeConcreteState(reply, state, clocks);
    PooledState from = delayedFrom(registry, std::move(successor));
    reply << "ok\n";
    {
        const PooledState source(SymbolicState::allocate(system.get()));
        PrintConcreteTransitionSink print(state, clocks, *source, reply);
        StepPipeline steps(registry, *system, print, true, source.get());
        steps.run(std::move(from));
    }
    reply << "\n.\n";
    std::cout << reply.str() << std::flush;
}

}  // namespace server
