// A checked model whose user functions are compiled into their static
// frames after the global declarations, for the tests of function bodies,
// statements and calls.
#pragma once

#include <string>

#include "compiler_fixture.h"

namespace compiler_testing {

struct CompiledFunctions : CompiledModel
{
    explicit CompiledFunctions(const char* text, CompilerSwitches switches = {})
        : CompiledModel(text, switches)
    {
        for (Symbol* c = root->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (!c->type.is(ZEPH::FUNCTION))
                continue;
            c->setOffset(system->getVariableCount());
            compiler->compileFunction(c);
        }
    }

    // The code address at which the function starts: the value of its entry
    // constant.
    int32_t entryOf(const std::string& function)
    {
        return system->getVariable(at(function))->evaluate(nullptr);
    }
    using CompiledModel::entryOf;
};

} // namespace compiler_testing
