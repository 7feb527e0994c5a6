/*
 * Types assignments, increments, array indexing, calls, inline ifs, comma expressions and the
 * binders forall, exists and sum. One dispatch on the node kind reads the types of the children,
 * so these must be typed before their parent. A branch that accepts its operands hands the
 * resulting type to finishTyping and returns its answer; one that gives up reports and returns
 * false. Some faults are reported while the node is typed all the same, so the enclosing
 * expression can still be checked. Kinds not handled here return true untouched.
 */
#include "model/typecheck/typechecker.h"

#include <algorithm>

namespace ZEPH
{
    namespace
    {
        bool isCompoundAssignment(node_kind_t kind)
        {
            // Rests on the order of the node kinds: the other compound assignments must lie after
            // ASSIGN_PLUS, up to and including ASSIGN_RSHIFT. ASSIGN_PLUS is left out because it
            // has its own rule for cost variables.
            return kind > ASSIGN_PLUS && kind <= ASSIGN_RSHIFT;
        }

        bool isIncrement(node_kind_t kind)
        {
            return kind == POST_INCREMENT || kind == PRE_INCREMENT || kind == POST_DECREMENT ||
                   kind == PRE_DECREMENT;
        }

        bool storableOrVoid(const expr_t& e)
        {
            return isAssignableType(e.getType()) || hasVoidType(e);
        }

        // The type of a binder over the body b, or the unknown type.
        type_t binderType(node_kind_t kind, const expr_t& b)
        {
            auto primitive = [](node_kind_t k) { return type_t::createPrimitive(k); };
            if (kind == SUM)
            {
                if (hasIntegralType(b))
                    return primitive(INT);
                if (hasClockType(b) || hasDoubleType(b))
                    return primitive(DOUBLE_VALUE);
                return type_t();
            }
            // The first test that passes decides the type. With x < 5 as its body, forall yields
            // INVARIANT, while exists skips the three tests kept for forall and ends at
            // CONSTRAINT.
            if (hasIntegralType(b))
                return primitive(BOOL);
            // An existential over clock conditions needs their negation to
            // be checked: it is never an invariant or a guard.
            if (kind == FORALL)
            {
                if (hasInvariantType(b))
                    return primitive(INVARIANT);
                if (hasInvariantWithRateType(b))
                    return primitive(INVARIANT_WITH_RATE);
                if (hasGuardType(b))
                    return primitive(GUARD);
            }
            if (hasConstraintType(b))
                return primitive(CONSTRAINT);
            return type_t();
        }
    }

    bool TypeChecker::typeAssignmentCallOrBinder(const expr_t& e)
    {
        node_kind_t kind = e.getKind();
        const expr_t& a = e.getChild(0);

        if (kind == ASSIGN)
        {
            const expr_t& b = e.getChild(1);
            if (!isAssignmentCompatible(a.getType(), b.getType()))
            {
                // A clock converts the other way only: an integer variable
                // would hold a value that time goes on changing.
                if (a.getType().isIntegral() && (hasClockType(b) || hasDiffType(b) || hasConstraintType(b)))
                    reportError(e, "$Incompatible_types: a clock, or a condition on one, cannot be stored in "
                                   "an integer or a boolean");
                else
                    reportError(e, "$Incompatible_types");
                return false;
            }
            if (!isModifiableLValue(a))
            {
                reportError(a, "$Left_hand_side_value_expected");
                return false;
            }
            // An assignment has the type of its target, not of the stored value: d = 1 with a
            // double d is a double.
            return finishTyping(e, a.getType());
        }

        if (kind == ASSIGN_PLUS)
        {
            // The one compound assignment a cost variable takes; its faults
            // leave the node typed, so an enclosing update is still checked.
            type_t target = a.getType();
            // A wrong operand type hides the lvalue test, so a node draws at most one of these two
            // reports. A clock target fails the type test, yet the node still goes on to
            // finishTyping with the clock type.
            if (!((target.is(INT) || target.is(COST)) && hasIntegralType(e.getChild(1))))
                reportError(e, "$Increment_operator_can_only_be_used_for_integers_and_cost_variables");
            else if (!isModifiableLValue(a))
                reportError(a, "$Left_hand_side_value_expected");
            return finishTyping(e, target);
        }

        if (isCompoundAssignment(kind))
        {
            if (!hasIntegralType(a) || !hasIntegralType(e.getChild(1)))
            {
                reportError(e, "$Non-integer_types_must_use_regular_assignment_operator");
                return false;
            }
            if (!isModifiableLValue(a))
            {
                reportError(a, "$Left_hand_side_value_expected");
                return false;
            }
            return finishTyping(e, a.getType());
        }

        if (isIncrement(kind))
        {
            if (!isModifiableLValue(a))
            {
                reportError(a, "$Left_hand_side_value_expected");
                return false;
            }
            if (!hasIntegerType(a))
            {
                reportError(e, "$Integer_expected");
                return false;
            }
            // The result is a plain INT, whatever integer type the operand was declared with.
            return finishTyping(e, type_t::createPrimitive(INT));
        }

        switch (kind)
        {
        case ARRAY:
        {
            type_t array = a.getType();
            if (!array.is(ARRAY))
            {
                reportError(a, "$Array_expected");
                return false;
            }
            const expr_t& b = e.getChild(1);
            type_t size = array.getArraySize();
            type_t index = b.getType();
            // Two pairings are right: an integer index with an integer size, and a scalar index
            // with a size of the same scalar type. Different scalar types end the typing. A mixed
            // pair, such as a scalar index with an integer size, is reported too, but the node
            // still gets the element type.
            bool integerIndex = size.is(INT) && index.isIntegral();
            if (!integerIndex && size.is(SCALAR) && index.is(SCALAR))
            {
                if (!isSameScalarType(size, index))
                {
                    reportError(b, "$Incompatible_type");
                    return false;
                }
            }
            else if (!integerIndex)
                // The element is still known, so the enclosing expression
                // is typed on.
                reportError(b, "$Incompatible_type");
            return finishTyping(e, array.getSub());
        }
        case FUNCALL:
        {
            type_t function = a.getType();
            if (!function.is(FUNCTION))
                return true;
            // Every argument is tested, also after a failed one; a wrong
            // count was reported when the call was built.
            uint32_t n = std::min(function.getSize(), e.getSize());
            // Child 0 of the call is the callee, so arguments start at 1 and share their index
            // with the function type's children. If the function type has size 4 and the call size
            // 3, indexes 1 and 2 are tested.
            bool ok = true;
            // The check must stand left of &&: with ok on the left, one failure would
            // short-circuit the checks of all later arguments.
            for (uint32_t i = 1; i < n; ++i)
                ok = checkParameterCompatible(function.getChild(i), e.getChild(i)) && ok;
            return ok;
        }
        case INLINE_IF:
        {
            if (!hasIntegralType(a))
            {
                reportError(e, "$First_argument_of_inline_if_must_be_an_integer");
                return false;
            }
            const expr_t& b = e.getChild(1);
            const expr_t& c = e.getChild(2);
            if (!isInlineIfCompatible(b.getType(), c.getType()))
            {
                // A query may choose between a clock's value and any other
                // number: the choice has a value in every concrete state.
                // No guard or update can use it, so a model is refused it.
                auto number = [](const expr_t& x) {
                    return hasNumberType(x) || hasClockType(x) || hasDiffType(x);
                };
                // Both branches become DOUBLE_VALUE, so in a query b ? x : 3 has one type
                // whichever branch is taken. Outside a property the same expression falls through
                // to the report.
                if (typingProperty && number(b) && number(c))
                    return finishTyping(e, type_t::createPrimitive(DOUBLE_VALUE));
                reportError(e, "$Incompatible_arguments_to_inline_if");
                return false;
            }
            return finishTyping(e, b.getType());
        }
        case COMMA:
        {
            const expr_t& b = e.getChild(1);
            for (const expr_t* operand : {&a, &b})
                if (!storableOrVoid(*operand))
                {
                    reportError(*operand, "$Incompatible_type_for_comma_expression");
                    return false;
                }
            // Only the left value is thrown away; the right one is the value of the whole
            // expression and gives it its type.
            warnIfNoEffect(a);
            return finishTyping(e, b.getType());
        }
        case FORALL:
        case EXISTS:
        case SUM:
        {
            checkDeclaredType(a.getSymbol().getType(), false);
            const expr_t& b = e.getChild(1);
            type_t type = binderType(kind, b);
            // An unknown type is reported but still passed to finishTyping, and side effects are
            // tested regardless, so one binder can draw both reports.
            if (type.isUnknown())
                reportError(b, kind == SUM ? "$Integer_expected" : "$Boolean_expected");
            if (b.hasSideEffect())
                reportError(b, "$Expression_must_be_side-effect_free");
            return finishTyping(e, type);
        }
        default:
            return true;
        }
    }
}
