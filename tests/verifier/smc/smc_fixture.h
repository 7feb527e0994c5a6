// A statistical checker's part in one step of a random run, played by the
// test: the run flags and the result by address, the delay and
// transition stages wired as a checker wires them, and recording stages
// where the checker would put its query and observers. The random seed is
// fixed before the stages draw theirs, so every run is repeatable.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../compiled_model.h"
#include "base/random.h"
#include "model/typecheck/entry_points.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/concrete_trans.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/process.h"

namespace smc_testing {

// What reached a stage, step by step.
struct SuccessorRecord
{
    int32_t process;
    bool mustFire;
    std::vector<double> clocks;
};

class SuccessorRecorder : public pipeline::Sink<ConcreteSuccessor>
{
public:
    bool put(ConcreteSuccessor* successor) override
    {
        const ClockValues& clocks = *successor->state->getClockValues();
        records.push_back({successor->process, successor->mustFire,
                           std::vector<double>(clocks.values, clocks.values + clocks.count)});
        return answer;
    }

    std::vector<SuccessorRecord> records;
    bool answer = true;
};

class StateRecorder : public pipeline::Sink<ConcreteState>
{
public:
    bool put(ConcreteState* state) override
    {
        states.push_back(std::make_unique<ConcreteState>(*state));
        return answer;
    }

    std::vector<std::unique_ptr<ConcreteState>> states;
    bool answer = true;
};

// One model with its two stages. The delay hands its successors to
// `successors`; the transition, fed by the test, hands its states to
// `reached`, and a delay cut short hands its state to `query`.
class SmcStep
{
public:
    explicit SmcStep(const std::string& text, bool coverage = false, int32_t seed = 4711,
                     double deltaTime = 0.01)
        : model(text), seeds(seed), delay(compiled(model), {&result, coverage, deltaTime}, seeds),
          trans(compiled(model), {&result, coverage, deltaTime}, seeds)
    {
        System* system = model.system.get();
        delay.setAborted(&aborted);
        delay.setQuery(&query);
        delay.setStuckFlag(&stuck);
        delay.setStoppedFlag(&stopped);
        delay.connect(&successors);
        trans.setAborted(&aborted);
        trans.setStepCounter(&steps);
        trans.setCandidateValid(delay.getCandidateValid());
        trans.connect(&reached);
        trans.start();
        delay.start();
        system->resetCoverage();
    }

    System& system() { return *model.system; }

    std::unique_ptr<ConcreteState> initial()
    {
        return ConcreteState::createInitialState(model.system.get());
    }

    int32_t process(const std::string& name)
    {
        Process* p = model.system->findProcess(name);
        EXPECT_NE(p, nullptr) << name;
        return p ? p->getIndex() : -1;
    }

    // Index of a clock of the model by its name.
    int32_t clock(const std::string& name)
    {
        return expression(name)->evaluate(initial().get());
    }

    ExpressionRef predicate(const std::string& text)
    {
        return model.compiler->buildPredicate(parse(text), ExpressionRef());
    }

    ExpressionRef expression(const std::string& text)
    {
        return model.compiler->buildProgramExpression(parse(text), false);
    }

    // Compiled to leave its value as a double, as values over clocks are.
    ExpressionRef realExpression(const std::string& text)
    {
        return model.compiler->buildProgramExpression(parse(text), true);
    }

    std::string location(const ConcreteState& state, const std::string& processName)
    {
        return state.getLocation(process(processName))->getName();
    }

    // The delay stage on a copy of the initial state, after a fresh reset:
    // one step from the start of a run.
    void delayFromStart(ConcreteState& start)
    {
        ConcreteState state(start);
        delay.reset();
        delay.put(&state);
    }

    CompiledModel model;
    // The delay's generator takes the first seed, the transition's the second.
    base::SeedSequence seeds;
    ConcreteDelay delay;
    ConcreteTrans trans;
    SuccessorRecorder successors;
    StateRecorder reached;
    StateRecorder query;
    bool aborted = false;
    bool stuck = false;
    bool stopped = false;
    int32_t steps = 0;
    StatisticalResult result;

private:
    static System& compiled(CompiledModel& model)
    {
        if (!model.system)
            throw std::runtime_error("the model does not compile: " + model.diagnostics());
        return *model.system;
    }

    ZEPH::expr_t parse(const std::string& text)
    {
        ZEPH::expr_t e = buildExpressionFromText(text.c_str(), &model.model, true);
        EXPECT_FALSE(e.empty() || model.model.hasErrors()) << text << ": " << model.diagnostics();
        return e;
    }
};

} // namespace smc_testing
