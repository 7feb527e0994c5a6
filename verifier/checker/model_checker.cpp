#include "verifier/checker/model_checker.h"

#include "base/exceptions.h"
#include "verifier/checker/common/keys.h"
#include "verifier/system/channel.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"
#include "verifier/system/variable.h"

namespace {

// Search orders and trace criteria of the options block.
constexpr int32_t orderDistance = 5;
constexpr int32_t criterionNone = 0;
constexpr int32_t criterionFastest = 1;
constexpr int32_t criterionSlowest = 2;
constexpr int32_t criterionShortest = 3;
constexpr int32_t traceOptimal = 2;

constexpr int32_t noCost = 1073741823;

int32_t depthValue(SymbolicState* state) { return depthCost(state); }

} // namespace

ModelChecker::ModelChecker(ZEPH::TimedAutomataSystem* model, const server::Options& options)
    : model_(model), options_(options)
{
    try {
        compileSystem(ExtrapolationInfo(), true);
    } catch (const CompileError& e) {
        const TextRange at = e.getPosition();
        model_->addError(uint32_t(at.first), uint32_t(at.second), e.what());
    } catch (const CannotEvaluateExpression& e) {
        const TextRange at = e.getPosition();
        model_->addError(uint32_t(at.first), uint32_t(at.second), e.what());
    }
}

ModelChecker::~ModelChecker() { clear(); }

void ModelChecker::clear()
{
    compiler_ = nullptr;
    system_ = nullptr;
    activeSystem = nullptr;
    tauClockIndex = -1;
    clearChannelTable();
    SymbolicState::setValueFunction(nullptr);
    clearTransitionTable();
}

void ModelChecker::compileSystem(ExtrapolationInfo bounds, bool lowerUpper)
{
    // No query is run yet, so there is never a compilation to keep: every
    // call compiles for no property.
    lastCompiledKind_ = -1;
    clear();
    try {
        compile(bounds, lowerUpper);
    } catch (...) {
        clear();
        throw;
    }
}

void ModelChecker::compile(ExtrapolationInfo& bounds, bool lowerUpper)
{
    compiler_ = new Compiler(model_);
    system_ = compiler_->compile();

    switch (options_.order) {
    case 0:
    case 1:
    case 2:
        if (options_.traceKind != traceOptimal)
            options_.traceCriterion = criterionNone;
        break;
    case 3:
    case 4:
        if (options_.traceCriterion == criterionNone)
            throw SystemException(
                "$Cannot_use_search_order_based_on_an_optimality_criterion_without_an_optimality_criterion");
        break;
    case orderDistance:
        system_->getDistVariable();
        break;
    default:
        break;
    }

    if (options_.traceCriterion == criterionFastest) {
        tauClockIndex = system_->getClockCount();
        system_->addClock("#tau");
    } else if (options_.traceCriterion == criterionShortest) {
        system_->getDepthVariable();
    }

    system_->analyseProcesses();
    lowerUpper_ = lowerUpper;
    system_->setModest(options_.modest);
    nonZeroClockReset_ = compiler_->hasNonZeroClockReset();

    // The depth cost reads the variable through the module state, which is
    // set below; nothing evaluates a cost before the compilation ends.
    if (options_.traceCriterion == criterionFastest) {
        costs_ = {earliestTimeCost, nullptr, earliestTimeCost, nullptr};
        SymbolicState::setValueFunction(nullptr);
    } else if (options_.traceCriterion == criterionShortest) {
        costs_ = {depthCost, depthCost, depthCost, depthCost};
        SymbolicState::setValueFunction(depthValue);
    } else {
        costs_ = {};
        SymbolicState::setValueFunction(nullptr);
    }

    bounds_ = ExtrapolationInfo();
    bounds_.merge(bounds);
    if (options_.traceCriterion == criterionFastest)
        bounds_.raiseUpperBound(tauClockIndex, noCost);

    ExtrapolationInfo withModel = bounds_;
    system_->accept(withModel);
    differenceConstraints_ = !withModel.getDifferenceConstraints().empty();
    if (differenceConstraints_ && (options_.traceCriterion == criterionFastest ||
                                   options_.traceCriterion == criterionSlowest))
        throw SystemException(
            "$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints");

    depthVariable = system_->findVariable("#depth");
    distVariable = system_->findVariable("#dist");
    activeOptions = options_;
    activeSystem = system_;
}

void ModelChecker::stop()
{
    stopRequested_ = true;
    static const bool stopValue = true;
    if (runningStage_)
        runningStage_->configure(keys::STOP, &stopValue);
}

PathRef ModelChecker::generateTrace(const SymbolicState* start, TraceRef trace,
                                    const ExpressionRef& target)
{
    return replayTrace(&registry_, start, std::move(trace), target);
}
