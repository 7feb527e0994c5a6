#include "model/typecheck/typechecker.h"

#include <vector>

namespace ZEPH
{
    bool TypeChecker::checkExpression(expr_t expr)
    {
        if (expr.empty())
            return true;
        // Children first, every one of them even after a failure; a node
        // whose children all passed gets its own rule. A failed child
        // silences every enclosing node, so each fault is reported once.
        // The walk keeps its own stack: expressions may be nested as deeply
        // as the builders allow.
        struct Pending
        {
            expr_t node;
            uint32_t next;
            bool childrenOk;
        };
        std::vector<Pending> stack;
        stack.push_back({expr, 0, true});
        bool result = true;
        while (!stack.empty())
        {
            Pending& top = stack.back();
            if (top.next < top.node.getSize())
            {
                expr_t child = top.node.getChild(top.next++);
                if (!child.empty())
                    stack.push_back({child, 0, true});
                continue;
            }
            result = top.childrenOk && typeNode(top.node);
            stack.pop_back();
            if (!stack.empty())
                stack.back().childrenOk = stack.back().childrenOk && result;
        }
        return result;
    }

    bool TypeChecker::typeNode(const expr_t& e)
    {
        node_kind_t kind = e.getKind();
        switch (kind)
        {
        case FORALL:
        case EXISTS:
        case SUM:
        case ARRAY:
        case POST_INCREMENT:
        case PRE_INCREMENT:
        case POST_DECREMENT:
        case PRE_DECREMENT:
        case INLINE_IF:
        case COMMA:
        case FUNCALL:
            return typeAssignmentCallOrBinder(e);
        case SIMULATION_LE:
        case SIMULATION_GE:
        case REFINEMENT_LE:
        case REFINEMENT_GE:
        case TIO_COMPOSITION:
        case TIO_CONJUNCTION:
        case TIO_QUOTIENT:
            return typeQuery(e);
        case PATH_BOX:
        case PATH_DIAMOND:
            return true;
        default:
            break;
        }
        if (kind >= ASSIGN && kind <= ASSIGN_RSHIFT)
            return typeAssignmentCallOrBinder(e);
        if ((kind >= EF && kind <= LMIN_LMAX) || (kind >= MITL_FORMULA && kind <= MITL_ATOM))
            return typeQuery(e);
        if ((kind >= PLUS && kind <= GT) || kind == NOT || (kind >= COS && kind <= RANDOM) ||
            kind == UNARY_MINUS)
            return typeOperator(e);
        // Identifiers, constants, lists, field selections, synchronisations,
        // deadlock and the type kinds keep the type their builder gave them.
        return true;
    }

    bool TypeChecker::finishTyping(const expr_t& e, const type_t& type)
    {
        if (type.isUnknown())
        {
            reportError(e, "$Type_error");
            return false;
        }
        e.setType(type);
        return true;
    }

    namespace
    {
        type_t primitive(node_kind_t kind)
        {
            return type_t::createPrimitive(kind);
        }

        bool integral(const expr_t& e)
        {
            return hasIntegralType(e);
        }

        bool integer(const expr_t& e)
        {
            return hasIntegerType(e);
        }

        bool clock(const expr_t& e)
        {
            return hasClockType(e);
        }

        bool diff(const expr_t& e)
        {
            return hasDiffType(e);
        }

        // A value that time changes: a clock, a difference of clocks, or
        // a number computed from them.
        bool timed(const expr_t& e)
        {
            return hasDoubleOrClockType(e) || diff(e);
        }

        // Floating-point arithmetic: numbers, clocks, differences of clocks
        // and doubles mixed, at least one side not an integer. A difference
        // takes part like a clock: x - y + z is as much a number as x + z.
        bool real(const expr_t& a, const expr_t& b)
        {
            auto numeric = [](const expr_t& e) { return timed(e) || hasNumberType(e); };
            return (timed(a) && numeric(b)) || (timed(b) && numeric(a));
        }

        // A bound of a clock or of a clock difference by an integer, on
        // either side, with the clock-and-clock case included.
        bool clockBoundEitherSide(const expr_t& a, const expr_t& b)
        {
            return (clock(a) && clock(b)) || (clock(a) && integer(b)) || (integer(a) && clock(b)) ||
                   (diff(a) && integer(b)) || (integer(a) && diff(b));
        }

        type_t typePlus(const expr_t& a, const expr_t& b)
        {
            if (integral(a) && integral(b))
                return primitive(INT);
            if ((integer(a) && clock(b)) || (clock(a) && integer(b)))
                return primitive(CLOCK);
            if ((diff(a) && integer(b)) || (integer(a) && diff(b)))
                return primitive(DIFF);
            if (real(a, b))
                return primitive(DOUBLE_VALUE);
            return type_t();
        }

        type_t typeMinus(const expr_t& a, const expr_t& b)
        {
            if (integral(a) && integral(b))
                return primitive(INT);
            if (clock(a) && integer(b))
                return primitive(CLOCK);
            if ((diff(a) && integer(b)) || (integer(a) && diff(b)) || (clock(a) && clock(b)))
                return primitive(DIFF);
            if (real(a, b))
                return primitive(DOUBLE_VALUE);
            return type_t();
        }

        type_t typeAnd(const expr_t& a, const expr_t& b)
        {
            if (integral(a) && integral(b))
                return primitive(BOOL);
            if (hasInvariantType(a) && hasInvariantType(b))
                return primitive(INVARIANT);
            if (hasInvariantWithRateType(a) && hasInvariantWithRateType(b))
                return primitive(INVARIANT_WITH_RATE);
            if (hasGuardType(a) && hasGuardType(b))
                return primitive(GUARD);
            if (hasConstraintType(a) && hasConstraintType(b))
                return primitive(CONSTRAINT);
            if (hasFormulaType(a) && hasFormulaType(b))
                return primitive(FORMULA);
            return type_t();
        }

        type_t typeOr(const expr_t& a, const expr_t& b)
        {
            // A disjunction stays an invariant or a guard only when one side
            // is a plain truth value.
            auto withIntegral = [&](bool (*test)(const expr_t&)) {
                return (integral(a) && test(b)) || (test(a) && integral(b));
            };
            if (integral(a) && integral(b))
                return primitive(BOOL);
            if (withIntegral(hasInvariantType))
                return primitive(INVARIANT);
            if (withIntegral(hasInvariantWithRateType))
                return primitive(INVARIANT_WITH_RATE);
            if (withIntegral(hasGuardType))
                return primitive(GUARD);
            if (hasConstraintType(a) && hasConstraintType(b))
                return primitive(CONSTRAINT);
            return type_t();
        }

        // LT and LE with upper = true; GE and GT with upper = false, where
        // the clock side of a bound is mirrored.
        type_t typeOrder(const expr_t& a, const expr_t& b, bool upper)
        {
            if (integral(a) && integral(b))
                return primitive(BOOL);
            const expr_t& low = upper ? a : b;
            const expr_t& high = upper ? b : a;
            if ((clock(a) && clock(b)) || (clock(low) && integer(high)) || (diff(a) && integer(b)) ||
                (integer(a) && diff(b)))
                return primitive(INVARIANT);
            // A constant below a clock bounds it from below: a guard, never
            // an invariant.
            if (integer(low) && clock(high))
                return primitive(GUARD);
            return type_t();
        }

        bool isRate(const expr_t& e)
        {
            return e.getType().is(RATE);
        }
    }

    namespace
    {
        // A comparison of a clock, or of a difference of clocks, with a
        // number that may have a fraction.
        bool comparesClockWithFraction(const expr_t& e)
        {
            switch (e.getKind())
            {
            case LT:
            case LE:
            case GE:
            case GT:
            case EQ:
            case NEQ:
                break;
            default:
                return false;
            }
            const expr_t& a = e.getChild(0);
            const expr_t& b = e.getChild(1);
            auto timed = [](const expr_t& side) { return clock(side) || diff(side); };
            return (timed(a) && hasDoubleType(b)) || (hasDoubleType(a) && timed(b));
        }
    }

    bool TypeChecker::typeOperator(const expr_t& e)
    {
        node_kind_t kind = e.getKind();
        const expr_t& a = e.getChild(0);
        type_t result;
        switch (kind)
        {
        case PLUS:
            result = typePlus(a, e.getChild(1));
            break;
        case MINUS:
            result = typeMinus(a, e.getChild(1));
            break;
        case MULT:
        case DIV:
            if (integral(a) && integral(e.getChild(1)))
                result = primitive(INT);
            else if (real(a, e.getChild(1)))
                result = primitive(DOUBLE_VALUE);
            break;
        case MOD:
        case BIT_AND:
        case BIT_OR:
        case BIT_XOR:
        case BIT_LSHIFT:
        case BIT_RSHIFT:
        case MIN:
        case MAX:
            if (integral(a) && integral(e.getChild(1)))
                result = primitive(INT);
            break;
        case FRACTION:
            if (integral(a) && integral(e.getChild(1)))
                result = primitive(FRACTION);
            break;
        case AND:
            result = typeAnd(a, e.getChild(1));
            break;
        case OR:
            result = typeOr(a, e.getChild(1));
            break;
        case LT:
        case LE:
            result = typeOrder(a, e.getChild(1), true);
            break;
        case GE:
        case GT:
            result = typeOrder(a, e.getChild(1), false);
            break;
        case EQ:
        {
            const expr_t& b = e.getChild(1);
            if (clockBoundEitherSide(a, b))
                result = primitive(GUARD);
            else if (isEqualityCompatible(a.getType(), b.getType()))
                result = primitive(BOOL);
            else if ((isRate(a) && (integral(b) || hasDoubleType(b))) ||
                     ((integral(a) || hasDoubleType(a)) && isRate(b)))
                result = primitive(INVARIANT_WITH_RATE);
            break;
        }
        case NEQ:
        {
            const expr_t& b = e.getChild(1);
            // Two clocks that differ is no conjunction of bounds: it needs
            // negation, like a clock that differs from a constant.
            if (clock(a) && clock(b))
                result = primitive(CONSTRAINT);
            else if (isEqualityCompatible(a.getType(), b.getType()))
                result = primitive(BOOL);
            else if (clockBoundEitherSide(a, b))
                result = primitive(CONSTRAINT);
            break;
        }
        case UNARY_MINUS:
            if (integral(a))
                result = primitive(INT);
            else if (timed(a))
                result = primitive(DOUBLE_VALUE);
            break;
        case NOT:
            if (integral(a))
                result = primitive(BOOL);
            else if (hasConstraintType(a))
                result = primitive(CONSTRAINT);
            break;
        case RATE:
            if (a.getType().is(COST) || clock(a))
                result = primitive(RATE);
            break;
        case COS:
        case SIN:
        case LOG:
        case EXP:
        case SQRT:
        case RANDOM:
            if (!hasNumberType(a) && !clock(a))
            {
                reportError(a, "$Number_expected");
                return false;
            }
            result = primitive(DOUBLE_VALUE);
            break;
        default:
            break;
        }
        if (result.isUnknown() && comparesClockWithFraction(e))
        {
            // The commonest of the type errors, and the one whose reason a
            // user cannot guess from the key alone.
            reportError(e, "$Type_error: clocks are compared with integers only, not in " +
                               messageText(e));
            return false;
        }
        return finishTyping(e, result);
    }
}
