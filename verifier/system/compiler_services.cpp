#include "verifier/system/compiler_services.h"

#include "verifier/system/variable.h"

bool CompilerServices::getConstantValue(int32_t index, int32_t& value)
{
    Variable* variable = getVariable(index);
    if (variable == nullptr || !variable->isConstant())
        return false;
    value = variable->evaluate(nullptr);
    return true;
}
