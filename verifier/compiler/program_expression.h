#ifndef KORVEN_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H
#define KORVEN_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H

#include <cstdint>

#include "verifier/compiler/program.h"
#include "verifier/system/expression.h"

// A compiled guard, invariant, update or property predicate: evaluating it
// runs the program from the entry to its halt and answers the last value the
// code left, or 0 when it left none. Code that computes a double leaves it in
// the state's floating-point result.
class ProgramExpression : public TrivialExpression
{
public:
    ProgramExpression(const ProgramRef& program, int32_t entry, const VariableSet& reads,
                      const VariableSet& writes);

    // A visitor does not see into compiled code.
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override;

    // The expression for code just emitted from the entry to a halt. The
    // two trivial shapes skip the interpreter: a lone push gives the one
    // shared Constant of its value, a lone lid the Variable itself. Callers
    // must not expect a ProgramExpression back.
    static ExpressionRef create(const ProgramRef& program, int32_t entry, const VariableSet& reads,
                                const VariableSet& writes);

    const ProgramRef& getProgram() const { return program_; }
    int32_t getEntry() const { return entry_; }

private:
    ProgramRef program_;
    int32_t entry_;
};

#endif
