// The symbolic simulator's commands: the initial state, and the transitions
// enabled in a state the client sends back.
#include "server/client_watch.h"
#include "server/commands.h"
#include "server/session.h"
#include "server/model_check_text.h"
#include "server/options.h"
#include "server/protocol.h"
#include "server/simulation.h"
#include "server/simulation_input.h"

#include "verifier/checker/common/deadlock.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <iostream>
#include <sstream>
#include <string>

namespace server {

namespace {

constexpr const char* inconsistent = "$State_inconsistent_with_current_system";

// Zone lines are read up to this many characters; the rest is dropped.
constexpr std::size_t zoneLineLimit = 98;

// The values the client sends: the integer variables, then the meta
// variables the system description names (not those beginning with "#").
template <typename Visit>
void forEachWrittenVariable(System& system, Visit visit)
{
    for (int32_t index : system.getStateVariableList()) visit(system.variable(index));
    for (int32_t index : system.getMetaVariableList()) {
        const VariableHandle variable = system.variable(index);
        if (variable.getName().compare(0, 1, "#") != 0) visit(variable);
    }
}

int64_t readIndex(int64_t limit)
{
    const int64_t value = readInteger();
    if (value < 0 || value >= limit) throw ProtocolError("%s", inconsistent);
    return value;
}

// j and b of a constraint: from the rest of its line while it holds
// numbers, then from the following input.
int64_t nextNumber(const char*& rest)
{
    if (rest && !onlyBlanks(rest)) {
        int64_t value = 0;
        if (!parseInteger(rest, value)) throw ProtocolError("Bad integer value");
        return value;
    }
    rest = nullptr;
    return readInteger();
}

// How far the reading of a state text got, for skipping the rest of it.
enum class StatePart { locations, constraint, zone, values, read };

// Skips the rest of a state text from `part` on by its layout alone: the
// locations up to their end mark, constraint lines each up to its end mark
// until a dot line, the values up to their end mark. Stops at the end of
// input; never fails.
void skipState(StatePart part)
{
    if (part == StatePart::read) return;
    if ((part == StatePart::locations || part == StatePart::constraint) && !skipPastEndMark())
        return;
    if (part != StatePart::values) {
        std::string line;
        for (;;) {
            if (inputEnded() || atForeignLine()) return;
            readLine(line, zoneLineLimit);
            if (line == ".") break;
            if (!skipPastEndMark()) return;
        }
    }
    skipPastEndMark();
}

void readZone(SymbolicState& state, uint32_t clocks, StatePart& part)
{
    std::string line;
    for (;;) {
        part = StatePart::zone;
        if (inputEnded() || atForeignLine()) throw ProtocolError("Bad integer value");
        readLine(line, zoneLineLimit);
        if (line == ".") return;
        part = StatePart::constraint;
        // The line is parsed as a C text, which a NUL would cut short.
        if (line.find('\0') != std::string::npos) throw ProtocolError("Zone line holds a NUL byte");
        const char* rest = line.c_str();
        int64_t i = 0;
        if (!parseInteger(rest, i)) throw ProtocolError("Bad integer value");
        if (i < 0 || i >= clocks) throw ProtocolError("%s", inconsistent);
        const int64_t j = nextNumber(rest);
        if (j < 0 || j >= clocks) throw ProtocolError("%s", inconsistent);
        const int64_t b = nextNumber(rest);
        // The wire bound is the encoded bound with its strictness bit
        // flipped; only finite bounds describe a zone.
        if (b < INT32_MIN || b > INT32_MAX) throw ProtocolError("%s", inconsistent);
        const dbm::entry_t bound = dbm::entry_t(int32_t(b) ^ 1);
        if (!dbm::isFinite(bound) || dbm::boundValue(bound) <= -dbm::INF_VALUE)
            throw ProtocolError("%s", inconsistent);
        state.getZone().restrictEntry(uint32_t(i), uint32_t(j), bound);
        skipToEndMark();
    }
}

}  // namespace

void writeZone(std::ostream& os, SymbolicState& state, int32_t zoneFormat)
{
    switch (zoneFormat) {
    case 0: state.write(os, false); break;
    case 1: state.write(os, true); break;
    default: throw Bug("Invalid zone format");
    }
}

namespace {

SymbolicState* readState(System& system, StatePart& part)
{
    // Whatever the client does not set keeps its initial value, not what
    // the pool left in the state.
    SymbolicState* state = system.createInitialState();
    PooledState guard(state);
    state->getZone().setUnconstrained();

    for (int32_t p = 0; p < system.getProcessCount(); ++p) {
        Process& process = *system.getProcess(p);
        state->setLocation(p, process.getLocation(int32_t(readIndex(process.getLocationCount()))));
    }
    skipToEndMark();

    readZone(*state, uint32_t(system.getClockCount()), part);

    part = StatePart::values;
    forEachWrittenVariable(system, [state](const VariableHandle& variable) {
        const int64_t value = readInteger();
        if (value < variable.getMin() || value > variable.getMax())
            throw ProtocolError("%s", inconsistent);
        variable.setValue(state, int32_t(value));
    });
    skipToEndMark();
    part = StatePart::read;
    guard.release();
    return state;
}

}  // namespace

SymbolicState* readSymbolicState(System& system)
{
    StatePart part = StatePart::locations;
    try {
        return readState(system, part);
    } catch (...) {
        skipState(part);
        throw;
    }
}

SourceFilter::SourceFilter(System& system, std::ostream& out, int32_t zoneFormat)
    : source_(SymbolicState::allocate(&system)), out_(out), zoneFormat_(zoneFormat)
{
}

bool SourceFilter::put(Successor* successor)
{
    if (!successor) return next->put(nullptr);
    // Each zone goes on in a state of its own, in the same record.
    const PooledState incoming = std::move(successor->state);
    const PooledState part(incoming->cloneDiscrete());
    bool accepted = false;
    for (const dbm::zone_t& zone : incoming->getZone()) {
        part->getZone().assignZone(zone);
        successor->state = PooledState(part->clone());
        source_->getZone().clear();
        if (next->put(successor)) {
            accepted = true;
        } else if (!source_->getZone().isEmpty()) {
            out_ << "2\n";
            writeZone(out_, *source_, zoneFormat_);
            writeTransitionText(out_, successor->transition);
        }
    }
    return accepted;
}

PrintTransitionSink::PrintTransitionSink(const SourceFilter& source, std::ostream& out,
                                         int32_t zoneFormat)
    : source_(source), out_(out), zoneFormat_(zoneFormat)
{
}

bool PrintTransitionSink::put(Successor* successor)
{
    if (!successor) return true;
    SymbolicState* state = successor->state.get();
    const dbm::fed_t zones = state->getZone();
    for (const dbm::zone_t& zone : zones) {
        state->getZone().assignZone(zone);
        out_ << "0\n";
        writeZone(out_, *source_.sourceState(), zoneFormat_);
        writeTransitionText(out_, successor->transition);
        writeZone(out_, *state, zoneFormat_);
    }
    return true;
}

void getInitialState(Session& session)
{
    // The model's code may loop for ever.
    const StopWhenClientGoes watch(session.stop, session.pageBlocks());
    const SystemRef system = session.currentCompiledSystem();
    SymbolicState* state = system->createInitialState();
    PooledState guard(state);
    if (!state->inUrgentLocation(-1) && !state->hasEnabledUrgentSync(-1, nullptr)) state->delay();
    if (!system->checkInvariants(state)) throw RuntimeError("$The_initial_state_is_not_defined");
    std::ostringstream reply;
    reply << "ok\n";
    writeZone(reply, *state, session.zoneFormat);
    std::cout << reply.str();
}

namespace {

// The stages of one "getTransitions", which the collection owns.
struct TransitionPipeline
{
    TransitionPipeline(FilterConfiguration& registry, System& system, std::ostream& out,
                       int32_t zoneFormat)
    {
        // A step records nothing and forgets no state.
        const StageSetup setup{&system, nullptr, Reduction::none};
        registry.create(transitions, stages::TRANSITION_FILTER, setup);
        members.add(transitions);
        if (!transitions) throw Bug("The simulator needs a transition stage");
        SuccessorFilter* successors = nullptr;
        pipeline::Filter<Successor, Successor>* copy = nullptr;
        pipeline::Filter<Successor, Successor>* delay = nullptr;
        members.add(registry.create(successors, stages::SUCCESSOR_FILTER, setup));
        members.add(registry.create(copy, stages::COPY_FILTER, setup));
        auto* source = new SourceFilter(system, out, zoneFormat);
        members.add(source);
        auto* print = new PrintTransitionSink(*source, out, zoneFormat);
        members.add(print);
        members.add(registry.create(delay, stages::DELAY_FILTER, setup));

        // From the sink back to the transition stage, each present stage
        // feeding the one after it.
        pipeline::Sink<Successor>* tail = print;
        using Stage = pipeline::Filter<Successor, Successor>;
        for (Stage* stage : {delay, static_cast<Stage*>(successors), static_cast<Stage*>(source), copy}) {
            if (!stage) continue;
            stage->connect(tail);
            tail = stage;
        }
        transitions->connect(tail);

        if (successors)
            successors->setRecordSource(source->sourceState());
    }

    pipeline::ConnectableCollection members;
    pipeline::Filter<SymbolicState, Successor>* transitions = nullptr;
};

}  // namespace

void getTransitions(Session& session)
{
    // The model's code may loop for ever.
    const StopWhenClientGoes watch(session.stop, session.pageBlocks());
    SystemRef system;
    try {
        system = session.currentCompiledSystem();
    } catch (...) {
        // The state sent belongs to this command, not to the next ones.
        skipState(StatePart::locations);
        throw;
    }
    FilterConfiguration& registry = session.currentModelChecker().getFilterConfiguration();
    SymbolicState* state = readSymbolicState(*system);
    PooledState guard(state);

    std::ostringstream reply;
    reply << "ok\n";
    {
        TransitionPipeline stages(registry, *system, reply, session.zoneFormat);
        stages.members.start();
        try {
            stages.transitions->put(state->clone());
            stages.members.finish();
            DeadlockExpr deadlock(&registry, system);
            if (deadlock.evaluate(state) != 0) {
                const dbm::fed_t deadlocked = state->getZone();
                for (const dbm::zone_t& zone : deadlocked) {
                    state->getZone().assignZone(zone);
                    reply << "1\n";
                    writeZone(reply, *state, session.zoneFormat);
                }
            }
        } catch (const CannotEvaluateExpression&) {
            // The records found so far stay; the marker says the rest
            // could not be computed.
            reply << "3\n";
        }
    }
    reply << "\n.\n";
    std::cout << reply.str();
}

}  // namespace server
