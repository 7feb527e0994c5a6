// What the listing tests share: instruction shorthands and a fixture that
// refuses to run with the optimiser on, since only then is what is read
// back exactly what was emitted.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "../compiler_fixture.h"

namespace compiler_testing {

inline vm_testing::Instr op(Opcode opcode, int32_t a = 0, int32_t b = 0) { return {opcode, a, b}; }
inline vm_testing::Instr push(int32_t value) { return {Opcode::push, value}; }

class EmittedCode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("KORVEN_DISABLE_OPTIMISER"), nullptr)
            << "these listings are only meaningful without the optimiser";
    }

    CompiledModel m;
};

} // namespace compiler_testing
