// "modelCheck": one property against the current system.
#include "server/client_watch.h"
#include "server/commands.h"
#include "server/session.h"
#include "server/job.h"
#include "server/model_check.h"
#include "server/model_check_text.h"
#include "server/options.h"
#include "server/protocol.h"
#include "server/system_description.h"

#include "verifier/checker/property_builder.h"
#include "verifier/checker/trace_replay.h"
#include "verifier/smc/plot.h"
#include "verifier/system/symbolic_state.h"

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace server {

namespace {

// Texts of the reply are gathered before anything is written, so that a
// failure half-way answers with the error alone.
void appendDotDoubled(std::string& reply, std::string_view text)
{
    for (char c : text) {
        reply += c;
        if (c == '.')
            reply += '.';
    }
}

// Why a check answers E: the errors it left in the model, each as the model
// writes a diagnostic (message, element path, line and column).
std::vector<std::string> errorReasons(const ZEPH::TimedAutomataSystem& model, const AbstractJob& job)
{
    std::vector<std::string> reasons;
    if (job.getResult() != JobResult::ERROR)
        return reasons;
    for (const ZEPH::diagnostic_t& error : model.getErrors()) {
        std::ostringstream text;
        text << error;
        reasons.push_back(text.str());
    }
    return reasons;
}

// A fault of the query's own text (an index out of range in it) is the
// query's error, as a type error is: the message and where it lies, counted
// as the diagnostics of a load are. The query's text follows all text read
// before it, from queryStart on.
std::optional<std::string> queryFault(const ZEPH::TimedAutomataSystem& model,
                                      const AbstractJob& job, uint32_t queryStart)
{
    if (job.getResult() != JobResult::ERROR)
        return std::nullopt;
    for (const ZEPH::diagnostic_t& error : model.getErrors()) {
        if (error.startPosition < queryStart)
            continue;
        const DiagnosticPlace at = placeOf(error, model.getTextEnd());
        return error.message + " at line " + std::to_string(at.startLine) + " column " +
               std::to_string(at.startColumn) + " to line " + std::to_string(at.endLine) +
               " column " + std::to_string(at.endColumn);
    }
    return std::nullopt;
}

bool estimation(int32_t kind)
{
    return kind == PropertyKind::PROBA_BOX || kind == PropertyKind::PROBA_DIAMOND;
}

}  // namespace

void appendStatistics(std::string& reply, const AbstractJob& job, const StatisticalResult& result,
                      const std::string& text, const Options& options,
                      const std::vector<std::string>& reasons)
{
    const auto appendTextLine = [&reply](std::string_view line) {
        reply += "M ";
        appendDotDoubled(reply, line);
        reply += "\\\n";
    };
    if (!text.empty()) appendTextLine(text);
    for (const std::string& reason : reasons) appendTextLine(reason);
    // A stream of its own keeps the default notation, whatever a concrete
    // command left on standard output.
    std::ostringstream body;
    const int32_t kind = job.getKind();
    const bool histogram = !result.histogram.counts.empty() && result.histogram.width > 0;
    if (kind == PropertyKind::SIMULATE || kind == PropertyKind::SIMULATE_REACH) {
        const StatisticalResult::Simulation& record = result.simulation;
        // A simulation cut short by a fault of the model has no interval
        // to give; what it recorded is still drawn.
        if (job.simulation.hasStopPredicate && job.getResult() != JobResult::ERROR)
            writeConfidenceLine(body, uint32_t(record.accepted), uint32_t(record.tried),
                                options.alpha);
        writeSimulationPlot(record, body, job);
    } else if (histogram) {
        if (estimation(kind) || kind == PropertyKind::MITL)
            writeEstimateLine(body, result.estimate, options.epsilon);
        else if (kind == PropertyKind::PROBA_EXP)
            writeValueLine(body, result.estimate);
        const PlotHistogram& h = result.histogram;
        writeDensityDistribution(h, body);
        if (estimation(kind))
            writeDensityConfidence(h, body, options.alpha, options.epsilon);
        writeProbabilityDistribution(h, body);
        if (estimation(kind))
            writeProbabilityConfidence(h, body, options.alpha, options.epsilon);
        writeCumulativeDistribution(h, body);
        writeCumulativeConfidence(h, body, options.alpha, options.epsilon);
        writeFrequencyHistogram(h, body);
    } else if ((estimation(kind) || kind == PropertyKind::MITL) && result.estimate >= 0) {
        // An MITL check that no run satisfied has no histogram, yet its
        // estimate 0 is as much a finding as any other.
        writeEstimateLine(body, result.estimate, options.epsilon);
    }
    if (kind != PropertyKind::SIMULATE && kind != PropertyKind::SIMULATE_REACH &&
        !result.comparison.values.empty()) {
        const StatisticalResult::Comparison& c = result.comparison;
        writeComparisonPlot({c.label, c.values.data(), uint32_t(c.values.size()), c.first, c.step},
                            body);
    }
    appendDotDoubled(reply, body.str());
    reply += ".\n";
}

namespace {

bool hasTarget(int32_t kind)
{
    switch (kind) {
    case PropertyKind::AG:
    case PropertyKind::EF:
    case PropertyKind::EG:
    case PropertyKind::AF:
    case PropertyKind::AG_STAR:
    case PropertyKind::EF_STAR:
        return true;
    default:
        return false;
    }
}

// An approximate answer, or one of a robust search, may name a witness
// that no exact step sequence takes: its letter stands without a trace.
bool traceMayFail(const AbstractJob& job)
{
    const int32_t result = job.getResult();
    const int32_t kind = job.getKind();
    return result == JobResult::MAY_HOLD || result == JobResult::MAY_NOT_HOLD ||
           kind == PropertyKind::AG_STAR || kind == PropertyKind::EF_STAR;
}

// The trace sizes, then each step's state in the minimal-graph form and,
// between two states, the transition taken.
void appendTrace(std::string& reply, ModelChecker& checker, const AbstractJob& job)
{
    static constexpr const char* noTrace = "-1 0 \n";
    if (!job.getTrace()) {
        reply += noTrace;
        return;
    }
    const TraceRef whole = concatTraces(job.getTrace(), job.getContinuation());
    const int32_t second = job.getContinuation() ? job.getContinuation()->size() : 0;
    const SystemRef system = checker.getCompiledSystem();
    const PooledState initial(system->createInitialState());
    std::ostringstream out;
    const ExpressionRef target = hasTarget(job.getKind()) ? job.getExpression(0) : ExpressionRef();
    const PathRef last = checker.generateTrace(initial.get(), whole, target);
    if (!last && traceMayFail(job)) {
        reply += noTrace;
        return;
    }
    if (!last)
        throw ProtocolError("$Cannot_generate_trace");
    out << whole->size() << ' ' << second << '\n';
    PathRef step = linkTraceSteps(last);
    step->state->write(out, true);
    for (Path* p = step->next; p; p = p->next) {
        writeTransitionText(out, p->transition);
        p->state->write(out, true);
    }
    out << "\n.\n";
    reply += out.str();
}


// Checks the property and writes the reply; answers instead the fault of
// the query's own text that the check met, for an error reply.
std::optional<std::string> answer(Session& session, const std::string& property)
{
    ModelChecker& checker = session.currentModelChecker();

    ZEPH::TimedAutomataSystem& model = *checker.getModel();
    const uint32_t queryStart = model.getTextEnd();
    const base::ObjectRef<PropertyBuilder> builder = checker.createPropertyBuilder();
    builder->parse(property.c_str());
    if (model.hasErrors()) {
        const std::string message = model.getErrors().front().message;
        model.clearErrors();
        model.clearWarnings();
        throw InputError(message);
    }
    if (builder->getProperties().size() != 1)
        throw ProtocolError("$Can_only_handle_one_property_at_a_time");

    const base::ObjectRef<Job> job = new Job(builder->getProperties().front());
    if (session.options.progressEnabled) job->sampleAndPrint();
    checker.check(job.get());
    // A stopped search leaves nothing to answer, and nobody to answer to.
    if (clientGone()) return std::nullopt;
    if (session.options.progressEnabled) job->sampleAndPrint();
    if (std::optional<std::string> fault = queryFault(model, *job, queryStart)) {
        model.clearErrors();
        model.clearWarnings();
        return fault;
    }

    std::string reply = "ok\n";
    reply += resultLetter(job->getResult());
    reply += '\n';
    appendStatistics(reply, *job, checker.getStatisticalResult(), checker.getText(),
                     session.options, errorReasons(model, *job));
    try {
        appendTrace(reply, checker, *job);
    } catch (const ProtocolError&) {
        // A replay stopped because nobody reads the reply is no fault.
        if (clientGone()) return std::nullopt;
        throw;
    }
    std::cout << reply;

    model.clearErrors();
    model.clearWarnings();
    return std::nullopt;
}

}  // namespace

void modelCheck(Session& session)
{
    // The property is read before anything can fail, so that none of its
    // lines is taken for a command.
    std::ostringstream block;
    if (!readBlock(block)) throw ProtocolError("Protocol violation when receiving property");
    // The parser reads the property as a C text, which a NUL would end.
    const std::string property = block.str();
    if (property.find('\0') != std::string::npos) throw ProtocolError("Property holds a NUL byte");
    std::optional<std::string> fault;
    {
        // Watched up to the reply, which may take long to make: the model
        // may be compiled first, and the trace is replayed step by step.
        const StopWhenClientGoes watch(session.stop, session.pageBlocks());
        session.getModelChecker();
        fault = answer(session, property);
    }
    // The client has its answer before the states of a search no later
    // query goes on from are dropped.
    if (!fault) std::cout.flush();
    // The query's job and property builder are gone, and with them what
    // they held of a compilation the query dropped.
    session.currentModelChecker().giveBackDropped();
    if (fault) throw InputError(*fault);
}

}  // namespace server
