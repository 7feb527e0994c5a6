#include "model/typecheck/typechecker.h"

namespace ZEPH
{
    void CompileTimeComputableValues::visitVariable(varrec_t& variable)
    {
        if (variable.uid.getType().isConstant())
            symbols.insert(variable.uid);
    }

    void CompileTimeComputableValues::visitInstance(instantiation_t& instance)
    {
        // A reference parameter is a place, whatever it is bound to.
        for (uint32_t i = 0; i < instance.parameters.getSize(); ++i)
        {
            sym_t parameter = instance.parameters.getSymbol(i);
            type_t type = parameter.getType();
            if (!type.is(REF) && type.isConstant())
                symbols.insert(parameter);
        }
    }

    TypeChecker::TypeChecker(TimedAutomataSystem* system, bool refinement)
        : system(system), function(nullptr), refinement(refinement), syncMode(SyncKind::handshake)
    {
        // Every rule may ask whether a value is known before the system
        // runs, so the set is complete before the first rule.
        system->accept(compileTimeComputableValues);
        checkExpression(system->getBeforeUpdate());
        checkExpression(system->getAfterUpdate());
    }

    TypeChecker::~TypeChecker() = default;

    void TypeChecker::reportError(const expr_t& e, const std::string& message)
    {
        const position_t& position = e.getPosition();
        system->addError(position.start, position.end, message);
    }

    void TypeChecker::reportError(const type_t& t, const std::string& message)
    {
        position_t position = t.getPosition();
        system->addError(position.start, position.end, message);
    }

    void TypeChecker::reportWarning(const expr_t& e, const std::string& message)
    {
        const position_t& position = e.getPosition();
        system->addWarning(position.start, position.end, message);
    }
}
