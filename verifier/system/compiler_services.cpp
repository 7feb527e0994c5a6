/*
 * Answers questions about constants, the value of a variable and the bounds of a range, on top of
 * the virtual calls that a compiler supplies.
 */
#include "verifier/system/compiler_services.h"

#include "verifier/system/variable.h"

bool CompilerServices::getConstantValue(int32_t index, int32_t& value)
{
    Variable* variable = getVariable(index);
    if (variable == nullptr || !variable->isConstant())
        return false;
    // Evaluated without a state, which is why the isConstant test has to come first.
    value = variable->evaluate(nullptr);
    return true;
}

std::pair<int32_t, int64_t> CompilerServices::evaluateRange(const ZEPH::type_t& range)
{
    const auto [lowerBound, upperBound] = range.getRange();
    const int32_t lower = evaluateConstant(lowerBound);
    // N - 1 is worked out here rather than by the 32-bit byte code.
    if (upperBound.getKind() == ZEPH::MINUS && upperBound.getChild(1).getKind() == ZEPH::CONSTANT &&
        upperBound.getChild(1).getValue() == 1)
        return {lower, int64_t(evaluateConstant(upperBound.getChild(0))) - 1};
    // Other forms are computed in 32 bits and widened afterwards.
    return {lower, evaluateConstant(upperBound)};
}
