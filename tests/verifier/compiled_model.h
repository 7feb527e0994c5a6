#pragma once

// A model compiled from its text, for tests that drive states, stages and
// checkers over what the compiler really produces rather than over
// hand-built networks. Tests that need the model checker's own preparation
// (trace options, cost functions, module state) build a ModelChecker
// instead.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/channel.h"
#include "verifier/system/system.h"

struct CompiledModel
{
    // Reads, checks and compiles text; the processes are analysed, as a
    // search expects them. A model with diagnostics fails the case and
    // leaves system null.
    explicit CompiledModel(const std::string& text)
    {
        const bool clean = buildSystemFromTextBuffer(text.c_str(), &model, true);
        EXPECT_TRUE(clean && !model.hasErrors()) << diagnostics();
        if (!clean || model.hasErrors())
            return;
        compiler = new Compiler(&model);
        system = compiler->compile();
        system->analyseProcesses();
    }
    ~CompiledModel()
    {
        system = nullptr;
        compiler = nullptr;
    }
    CompiledModel(const CompiledModel&) = delete;
    CompiledModel& operator=(const CompiledModel&) = delete;

    std::string diagnostics() const
    {
        std::ostringstream out;
        for (const auto& d : model.getErrors())
            out << d << "\n";
        return out.str();
    }

    ZEPH::TimedAutomataSystem model;
    CompilerRef compiler;
    SystemRef system;
};
