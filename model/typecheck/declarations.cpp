/*
 * Checks declarations: the types and initialisers of variables, the ranges of iteration statements
 * and the free parameters of processes. Variables and iterations first hand their type to
 * checkDeclaredType, which descends through it and, for the bounds of a range, calls
 * checkExpression and then isCompileTimeComputable. That last test looks symbols up in
 * compileTimeComputableValues, so a value must be in the set before anything that depends on it is
 * checked. Faults are reported rather than thrown, so one run can list several.
 */
#include "model/typecheck/typechecker.h"

namespace ZEPH
{
    // Decides by the symbols read, without evaluating: with N in the set and i outside it, N + 1
    // passes and N + i fails. A literal such as 3 reads nothing and passes.
    bool TypeChecker::isCompileTimeComputable(const expr_t& e) const
    {
        std::set<sym_t> read;
        e.collectReadSymbols(read);
        // A call reads what its function reads (collected with it); the
        // function's own symbol is no value.
        for (const sym_t& symbol : read)
            if (!symbol.getType().is(FUNCTION) && !compileTimeComputableValues.contains(symbol))
                return false;
        return true;
    }

    // Once initialisable is set, it stays set on the way down. For a constant array of clocks,
    // CONSTANT sets it, ARRAY passes it on, and CLOCK lands in the default case, which reports the
    // error. A plain clock arrives there with the flag unset and passes.
    void TypeChecker::checkDeclaredType(const type_t& type, bool initialisable)
    {
        type_t t = type;
        // Each step checks one node and goes on with the node it wraps;
        // records branch out through a call per field.
        while (!t.empty())
        {
            bool inner = t.getSize() > 0;
            switch (t.getKind())
            {
            case CONSTANT:
            case META:
                initialisable = true;
                break;
            case INT:
            case BOOL:
                return;
            case ARRAY:
            {
                type_t size = t.getArraySize();
                if (size.is(RANGE))
                    checkDeclaredType(size, false);
                else
                    reportError(t, "$Invalid_array_size");
                break;
            }
            case RANGE:
            {
                if (!t.is(INT) && !t.is(SCALAR))
                    reportError(t, "$Range_over_this_type_not_allowed");
                auto [lower, upper] = t.getRange();
                for (const expr_t& bound : {lower, upper})
                {
                    // A bound that fails its own check is skipped, since its type could not be
                    // relied on below. One that passes can still earn both messages.
                    if (bound.empty() || !checkExpression(bound))
                        continue;
                    if (!bound.getType().is(INT))
                        reportError(bound, "$Integer_expected");
                    if (!isCompileTimeComputable(bound))
                        reportError(bound, "$Must_be_computable_at_compile_time");
                }
                // The base type of a range is not checked further.
                return;
            }
            case LABEL:
                break;
            case RECORD:
                // Fields start with the flag set whatever the record's own prefix, so a clock
                // field is refused even in a plain record.
                for (uint32_t i = 0; i < t.getSize(); ++i)
                    checkDeclaredType(t.getSub(i), true);
                return;
            case REF:
                if (!t.isIntegral() && !t.is(ARRAY) && !t.is(RECORD) && !t.is(CHANNEL) && !t.is(CLOCK) &&
                    !t.is(SCALAR))
                    reportError(t, "$Reference_to_this_type_not_allowed");
                break;
            case URGENT:
                if (!t.is(LOCATION) && !t.is(CHANNEL))
                    reportError(t, "$Prefix_urgent_only_allowed_for_locations_and_channels");
                break;
            case COMMITTED:
                if (!t.is(LOCATION))
                    reportError(t, "$Prefix_committed_only_allowed_for_locations");
                break;
            case BROADCAST:
                if (!t.is(CHANNEL))
                    reportError(t, "$Prefix_broadcast_only_allowed_for_channels");
                break;
            default:
                if (initialisable)
                    reportError(t, "$This_type_cannot_be_declared_const_or_meta");
                return;
            }
            // A node that wraps nothing ends the walk, because getChild(0) needs a child.
            if (!inner)
                return;
            // An array goes on with its element type, every wrapper with
            // the type it wraps.
            t = t.getChild(0);
        }
    }

    void TypeChecker::visitVariable(varrec_t& variable)
    {
        type_t type = variable.uid.getType();
        checkDeclaredType(type, false);
        expr_t& init = variable.expr;
        // The check must come before checkInitialiser, which compares the types that
        // checkExpression assigns.
        if (init.empty() || !checkExpression(init))
            return;
        if (!isCompileTimeComputable(init))
        {
            reportError(init, "$Must_be_computable_at_compile_time");
            return;
        }
        // checkInitialiser may return a new list in field order that carries the declared type, so
        // its result replaces the parsed expression.
        if (init.hasSideEffect())
            reportError(init, "$Initialiser_must_be_side-effect_free");
        else
            variable.expr = checkInitialiser(type, init);
    }

    int32_t TypeChecker::visitEmptyStatement(EmptyStatement&)
    {
        return 0;
    }

    int32_t TypeChecker::visitIterationStatement(IterationStatement& statement)
    {
        type_t type = statement.symbol.getType();
        checkDeclaredType(type, false);
        if (type.is(SCALAR) || type.is(INT))
        {
            // Iteration needs bounds: int[0,3] passes, a plain int does not.
            if (!type.is(RANGE))
                reportError(type, "$Range_expected");
        }
        else
            reportError(type, "$Scalar_set_or_integer_expected");
        // The body is visited even when the header has faults, so its own errors show up in the
        // same run.
        return statement.body != nullptr ? statement.body->accept(*this) : 0;
    }

    void TypeChecker::visitProcess(instantiation_t& process)
    {
        // The unbound parameters are taken to be the first in the list. The second test stops at
        // the list's end should unbound be larger.
        for (int32_t i = 0; i < process.unbound && static_cast<uint32_t>(i) < process.parameters.getSize(); ++i)
        {
            sym_t parameter = process.parameters.getSymbol(static_cast<uint32_t>(i));
            type_t type = parameter.getType();
            if (!(type.is(SCALAR) || type.is(RANGE)) || type.is(REF))
                reportError(type, "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar");
            if (process.typeDependencies.count(parameter) != 0)
                reportError(type,
                            "$Free_process_parameters_must_not_be_used_directly_or_indirectly_in_an_"
                            "array_declaration_or_select_expression");
        }
    }

    void TypeChecker::visitInstanceLine(lifeline_t&)
    {
    }
}
