// What the parts that the compiler fills while it lays out a model (the
// expression analyser, the scalar sets of the symmetry reduction) ask of it
// in turn. Here, below all of them, so that none looks up to the compiler.
#ifndef KORVEN_VERIFIER_SYSTEM_COMPILER_SERVICES_H
#define KORVEN_VERIFIER_SYSTEM_COMPILER_SERVICES_H

#include <cstdint>
#include <utility>

#include "model/core/expression.h"
#include "model/core/symbol.h"
#include "model/core/type.h"

class Variable;

// What the analyser needs of the compiler: constant bounds computed by
// running byte code, the variables behind laid-out names, and the copy of a
// binder's body for one value of its variable.
class CompilerServices
{
public:
    virtual ~CompilerServices() = default;

    virtual int32_t evaluateConstant(const ZEPH::expr_t& expression) = 0;
    // The bounds of a range type, the upper one in 64 bits: a range made
    // from a size N is [0, N - 1], which 32 bits cannot hold for the most
    // negative N.
    std::pair<int32_t, int64_t> evaluateRange(const ZEPH::type_t& range);
    virtual Variable* getVariable(int32_t index) = 0;
    // The value of the variable at the index when it is a constant; false
    // otherwise. A compiler may answer without making an object for a cell
    // of a block.
    virtual bool getConstantValue(int32_t index, int32_t& value);
    // The expression with every identifier of the symbol replaced by the
    // constant value.
    virtual ZEPH::expr_t substituteSymbol(const ZEPH::expr_t& expression,
                                          const ZEPH::sym_t& symbol, int32_t value) = 0;
};

#endif
