/*
 * Makes compiled code usable as an expression: create picks the simplest object that gives the
 * entry's value, and evaluate runs the program when one is needed.
 */
#include "verifier/compiler/program_expression.h"

#include "verifier/system/variable.h"

ProgramExpression::ProgramExpression(const ProgramRef& program, int32_t entry,
                                     const VariableSet& reads, const VariableSet& writes)
    : program_(program), entry_(entry)
{
    reads_ = reads;
    writes_ = writes;
}

int32_t ProgramExpression::evaluate(PublicState* state)
{
    const int32_t top = program_->execute(state, entry_);
    // Code that leaves nothing on the stack counts as 0.
    return top != 0 ? program_->getIntegerStack()[top] : 0;
}

ExpressionRef ProgramExpression::create(const ProgramRef& program, int32_t entry,
                                        const VariableSet& reads, const VariableSet& writes)
{
    Program& code = *program;
    const Opcode first = code.getOpcode(entry);
    // Push and lid take two words, so a halt at entry + 2 means the code is just that load and
    // needs no run.
    if ((first == Opcode::push || first == Opcode::lid) && entry + 2 < code.getCodeSize() &&
        code.getOpcode(entry + 2) == Opcode::halt) {
        const int32_t operand = code.getCode()[std::size_t(entry) + 1];
        if (first == Opcode::lid)
            return ExpressionRef(code.getSystem()->getVariable(operand));
        return code.sharedConstant(operand);
    }
    return new ProgramExpression(program, entry, reads, writes);
}
