// A checked model with a compiler whose system holds the model's global
// declarations, laid out one cell per scalar, for the tests of the
// expression compiler, compile-time evaluation and select expansion.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/variable.h"
#include "vm_fixture.h"

namespace compiler_testing {

using vm_testing::Code;
using vm_testing::Instr;

// Declarations for every rule of the expression compiler.
inline const char* const modelText =
    "const int N = 3;\n"
    "typedef int[3,5] idx_t;\n"
    "int[-100,100] a, b, i;\n"
    "int[0,5] n;\n"
    "bool flag, c;\n"
    "clock x, y;\n"
    "clock xs[2], ys[2];\n"
    "int arr[idx_t];\n"
    "int p[4], q[4];\n"
    "struct { int f; bool g; } r, s;\n"
    "chan ch, dh, eh;\n"
    "chan cs[3];\n"
    "const struct { int u; int v[2]; } R = { 1, {2, 3} };\n"
    "int w[3] = {1, 2};\n"
    "int nest[2][2] = {{1, 2}, {3}};\n"
    "meta int[0,9] m;\n"
    "int f(int &p, int v) { return p + v; }\n"
    "process P() { state l; init l; }\n"
    "system P;\n";

inline CompilerSwitches withTestOptimiser(CompilerSwitches switches)
{
    switches.optimiserDisabled = !vm_testing::optimiserWanted();
    return switches;
}

struct CompiledModel
{
    explicit CompiledModel(const char* text = modelText, CompilerSwitches switches = {})
        : compiler(new Compiler(&model, withTestOptimiser(switches)))
    {
        const bool clean = buildSystemFromTextBuffer(text, &model, true);
        EXPECT_TRUE(clean) << diagnostics();
        system = compiler->createSystem();
        program = compiler->getProgram();
        root = compiler->getCurrentScope();
        for (Symbol* c = root->firstChild.get(); c != nullptr; c = c->next.get())
            layOut(c, c->value);
    }

    std::string diagnostics() const
    {
        std::ostringstream out;
        for (const auto& d : model.getErrors())
            out << d << "\n";
        return out.str();
    }

    // Lays the node out as the compiler's declaration layout does: arrays
    // element by element, records field by field; constants hold their
    // value, channels their number from 1, integers their declared range.
    void layOut(Symbol* node, const ZEPH::expr_t& initialiser)
    {
        using namespace ZEPH;
        node->setOffset(system->getVariableCount());
        const type_t& type = node->type;
        auto part = [&](int32_t k) {
            return !initialiser.empty() && initialiser.getKind() == LIST &&
                           uint32_t(k) < initialiser.getSize()
                       ? initialiser.getChild(uint32_t(k))
                       : expr_t();
        };
        const int32_t initial = initialiser.empty() || initialiser.getKind() == LIST
                                    ? 0
                                    : compiler->evaluateConstant(initialiser);
        if (type.is(ARRAY)) {
            const auto [lower, upper] = type.getArraySize().getRange();
            node->lower = compiler->evaluateConstant(lower);
            node->upper = compiler->evaluateConstant(upper);
            for (int32_t k = node->lower; k <= node->upper; ++k)
                layOut(node->firstChild.get(), part(k - node->lower));
        } else if (type.is(RECORD)) {
            int32_t k = 0;
            for (Symbol* field = node->firstChild.get(); field; field = field->next.get())
                layOut(field, part(k++));
        } else if (type.is(FUNCTION) || type.is(PROCESS) || type.is(PROCESS_SET)) {
            // Compiled elsewhere; no cells here.
        } else if (type.is(CLOCK)) {
            system->addClock(node->name);
        } else if (type.is(CHANNEL)) {
            system->addConstant(++channels);
        } else if (type.is(CONSTANT)) {
            system->addConstant(initial);
        } else if (type.is(BOOL)) {
            system->addStateVariable(node->name, 0, 1, initial);
        } else if (type.is(INT) || type.is(SCALAR)) {
            const interval_t range = compiler->getAnalyser().getRange(type);
            if (type.is(META))
                system->addMetaVariable(node->name, range.lower, range.upper, initial);
            else
                system->addStateVariable(node->name, range.lower, range.upper, initial);
        } else {
            system->addConstant(0);
        }
        node->size = system->getVariableCount() - node->getOffset();
    }

    ZEPH::sym_t global(const std::string& name) const
    {
        ZEPH::sym_t found;
        const_cast<ZEPH::TimedAutomataSystem&>(model).getGlobals().frame.resolve(name, found);
        return found;
    }

    Symbol* node(const std::string& name) { return root->find(global(name)); }
    int32_t at(const std::string& name) { return node(name)->getOffset(); }

    // The integer cell of a global state variable (its first, for storage).
    int32_t cell(const std::string& name)
    {
        auto* variable = dynamic_cast<StateVariable*>(system->getVariable(at(name)));
        EXPECT_NE(variable, nullptr) << name;
        return variable ? variable->getSlot() : 0;
    }

    ZEPH::expr_t parse(const std::string& text)
    {
        ZEPH::expr_t e = buildExpressionFromText(text.c_str(), &model, true);
        EXPECT_FALSE(e.empty()) << text;
        EXPECT_TRUE(model.getErrors().empty()) << text << ": " << diagnostics();
        return e;
    }

    // The code of the expression from a fresh block, and the layout node it
    // returned.
    Code emitted(const ZEPH::expr_t& e, Symbol** returned = nullptr)
    {
        const int32_t entry = program->beginBlock();
        Symbol* cells = compiler->compileExpression(e);
        if (returned != nullptr)
            *returned = cells;
        return vm_testing::decode(*program, entry);
    }
    Code emitted(const std::string& text, Symbol** returned = nullptr)
    {
        return emitted(parse(text), returned);
    }

    // The value code of the expression with a halt, ready to run.
    int32_t entryOf(const std::string& text)
    {
        const int32_t entry = program->beginBlock();
        compiler->compileValue(parse(text));
        program->emit(vm_testing::noText, Opcode::halt);
        return entry;
    }

    vm_testing::VmState state()
    {
        const int32_t cells =
            std::max({system->getIntegerCellCount(), system->getMetaCellCount(), 1});
        return vm_testing::VmState(system.get(), cells);
    }

    // Runs the expression's value code on the state and answers the top.
    int32_t run(const std::string& text, vm_testing::VmState& on)
    {
        const int32_t top = program->execute(&on, entryOf(text));
        return program->getIntegerStack()[top];
    }

    ZEPH::TimedAutomataSystem model;
    CompilerRef compiler;
    SystemRef system;
    ProgramRef program;
    Symbol* root = nullptr;
    int32_t channels = 0;
};

// The code that loads a one-cell global: its address, then loadN 1.
inline Code value(int32_t address) { return {{Opcode::push, address}, {Opcode::loadN, 1}}; }

inline Code operator+(Code first, const Code& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace compiler_testing
