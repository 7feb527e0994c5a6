#ifndef KORVEN_VERIFIER_CHECKER_MODEL_CHECKER_H
#define KORVEN_VERIFIER_CHECKER_MODEL_CHECKER_H

#include <array>
#include <cstdint>

#include "base/object.h"
#include "model/core/system.h"
#include "server/options.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/system.h"

// The engine's object for one received model: it owns the compiled form of
// the model and a copy of the options it was built with, and recompiles the
// model when a query needs a different compilation.
class ModelChecker : public base::Object
{
public:
    // Compiles the model at once. A model the compiler refuses (CompileError,
    // or a value that cannot be computed at compile time) is not an exception
    // here: the message lands in the model's error list at its position, and
    // the caller finds it there. Anything else passes through.
    ModelChecker(ZEPH::TimedAutomataSystem* model, const server::Options& options);
    ~ModelChecker() override;
    ModelChecker(const ModelChecker&) = delete;
    ModelChecker& operator=(const ModelChecker&) = delete;

    // Lets go of the compilation and of the process-wide tables filled for
    // it; the options stay.
    virtual void clear();
    // Compiles the model afresh for the clock bounds of a query and the
    // lower/upper extrapolation flag. On failure the model checker is left
    // cleared and the exception passes through.
    virtual void compileSystem(ExtrapolationInfo bounds, bool lowerUpper);

    // A new handle to the compiled System; null when cleared.
    SystemRef getCompiledSystem() const { return system_; }
    const CompilerRef& getCompiler() const { return compiler_; }
    ZEPH::TimedAutomataSystem* getModel() const { return model_; }
    FilterConfiguration& getFilterConfiguration() { return registry_; }
    const server::Options& getOptions() const { return options_; }

    bool hasNonZeroClockReset() const { return nonZeroClockReset_; }
    bool hasDifferenceConstraints() const { return differenceConstraints_; }
    bool getLowerUpper() const { return lowerUpper_; }
    // 0: the stop sinks' cost, 1: the supremum cost, 2: the pruning bound,
    // 3: consulted when deciding whether a compilation can be kept.
    CostFunction getCostFunction(int index) const { return costs_[std::size_t(index)]; }
    const ExtrapolationInfo& getExtrapolationBounds() const { return bounds_; }

private:
    void compile(ExtrapolationInfo& bounds, bool lowerUpper);

    ZEPH::TimedAutomataSystem* model_;
    CompilerRef compiler_;
    SystemRef system_;
    bool nonZeroClockReset_ = false;
    bool differenceConstraints_ = false;
    bool lowerUpper_ = true;
    std::array<CostFunction, 4> costs_{};
    FilterConfiguration registry_;
    int32_t lastCompiledKind_ = -1;
    ExtrapolationInfo bounds_;
    server::Options options_;
};

using ModelCheckerRef = base::ObjectRef<ModelChecker>;

#endif
