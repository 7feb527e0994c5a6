/*
 * Checks function bodies by walking their statements as a visitor, reporting faults in the
 * expressions and declarations found there. The function visitor first walks the body for types,
 * then runs two further visitors over it to fill the function's sets of changed and read symbols.
 * During the type walk a shared pointer names the current function, which is how a return
 * statement finds the type it must fit. A fault is reported and the walk goes on, so one pass can
 * show several.
 */
#include "model/typecheck/typechecker.h"

#include <memory>

namespace ZEPH
{
    void TypeChecker::visitFunction(funrec_t& f)
    {
        type_t type = f.uid.getType();
        // Child 0 of a function's type is its return type; the remaining children stand for the
        // parameters.
        type_t result = type.getChild(0);
        checkDeclaredType(result, false);
        if (!result.is(VOID_TYPE) && !isValidReturnType(result))
            reportError(result, "$Invalid_return_type");
        if (f.body == nullptr)
            return;

        // Set only around the type walk, since visitReturnStatement reads the return type through
        // it and skips its test when it is null.
        function = &f;
        f.body->accept(*this);
        function = nullptr;

        // A call stands for everything the body may write or read outside
        // the function; what lives only in its own frame is none of the
        // caller's business.
        CollectChangesVisitor changes(f.changes);
        f.body->accept(changes);
        CollectDependenciesVisitor depends(f.depends);
        f.body->accept(depends);
        for (const varrec_t& local : f.variables)
        {
            f.changes.erase(local.uid);
            f.depends.erase(local.uid);
        }
        // The return type is not counted: a type of size 3 gives 2 parameters, so symbols 0 and 1
        // of the frame are erased below. The test for zero keeps the unsigned subtraction from
        // wrapping.
        uint32_t parameters = type.getSize() > 0 ? type.getSize() - 1 : 0;
        scope_t frame = f.body->scope;
        // Relies on the parameters being the first symbols of the body's scope, ahead of its
        // locals.
        for (uint32_t i = 0; !frame.empty() && i < parameters && i < frame.getSize(); ++i)
        {
            sym_t parameter = frame.getSymbol(i);
            f.changes.erase(parameter);
            f.depends.erase(parameter);
        }
    }

    bool TypeChecker::checkAssignmentExpression(expr_t expr)
    {
        // An update that is not there has no type to read.
        if (expr.empty())
            return true;
        if (!checkExpression(expr))
            return false;
        type_t type = expr.getType();
        if (!isAssignableType(type) && !type.is(VOID_TYPE))
        {
            reportError(expr, "$Invalid_assignment_expression");
            return false;
        }
        // The constant 1 is what stands for an edge without update.
        bool placeholder = expr.getKind() == CONSTANT && type.is(INT) && expr.getValue() == 1;
        // Runs only once the expression has passed its type tests, and warns without changing the
        // result, which stays true.
        if (!placeholder)
            warnIfNoEffect(expr);
        return true;
    }

    namespace
    {
        int32_t visitBody(const std::unique_ptr<Statement>& body, StatementVisitor& visitor)
        {
            return body != nullptr ? body->accept(visitor) : 0;
        }
    }

    int32_t TypeChecker::visitExprStatement(ExprStatement& statement)
    {
        checkAssignmentExpression(statement.expression);
        return 0;
    }

    int32_t TypeChecker::visitAssertStatement(AssertStatement& statement)
    {
        const expr_t& condition = statement.condition;
        // The order matters: side effects are looked for only in a condition that is present and
        // has been typed without error.
        if (!condition.empty() && checkExpression(condition) && condition.hasSideEffect())
            reportError(condition, "$Assertion_must_be_side-effect_free");
        return 0;
    }

    int32_t TypeChecker::visitForStatement(ForStatement& statement)
    {
        checkAssignmentExpression(statement.init);
        if (!statement.condition.empty() && checkExpression(statement.condition))
            expectBoolean(statement.condition);
        checkAssignmentExpression(statement.step);
        return visitBody(statement.body, *this);
    }

    int32_t TypeChecker::visitWhileStatement(WhileStatement& statement)
    {
        if (!statement.condition.empty() && checkExpression(statement.condition))
            expectBoolean(statement.condition);
        return visitBody(statement.body, *this);
    }

    int32_t TypeChecker::visitDoWhileStatement(DoWhileStatement& statement)
    {
        if (!statement.condition.empty() && checkExpression(statement.condition))
            expectBoolean(statement.condition);
        return visitBody(statement.body, *this);
    }

    int32_t TypeChecker::visitBlockStatement(BlockStatement& block)
    {
        scope_t frame = block.scope;
        for (uint32_t i = 0; !frame.empty() && i < frame.getSize(); ++i)
        {
            sym_t symbol = frame.getSymbol(i);
            type_t type = symbol.getType();
            checkDeclaredType(type, false);
            // Parameters and type names carry no variable record.
            if (symbol.getData() == nullptr || type.is(TYPEDEF))
                continue;
            // The cast holds only because symbols without data and type names were skipped above.
            auto* variable = static_cast<varrec_t*>(symbol.getData());
            // A reference into the record, so the converted initialiser assigned below replaces
            // the one stored there.
            expr_t& init = variable->expr;
            if (init.empty() || !checkExpression(init))
                continue;
            // Unlike a global, a local may start from any value the
            // function sees.
            if (init.hasSideEffect())
                reportError(init, "$Initialiser_must_be_side-effect_free");
            else
                variable->expr = checkInitialiser(type, init);
        }
        // Statements come after the whole frame, so the initialisers they depend on have already
        // been checked and converted.
        for (const std::unique_ptr<Statement>& statement : block)
            statement->accept(*this);
        return 0;
    }

    int32_t TypeChecker::visitIfStatement(IfStatement& statement)
    {
        if (!statement.condition.empty() && checkExpression(statement.condition))
            expectBoolean(statement.condition);
        visitBody(statement.thenBranch, *this);
        visitBody(statement.elseBranch, *this);
        return 0;
    }

    int32_t TypeChecker::visitReturnStatement(ReturnStatement& statement)
    {
        const expr_t& value = statement.value;
        if (value.empty() || function == nullptr)
            return 0;
        checkExpression(value);
        // A returned value is judged like an argument passed to a parameter of the return type.
        checkParameterCompatible(function->uid.getType().getChild(0), value);
        return 0;
    }
}
