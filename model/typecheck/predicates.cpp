/*
 * Answers questions about the types and shapes of expressions and decides when two types fit
 * together. isEquivalentType is the strict base of the TypeChecker relations: the conditional,
 * equality and assignment tests also accept pairs of integral types and otherwise fall back on it.
 * Scalars are settled by isSameScalarType, which compares names and bounds. Nothing here reports
 * an error; callers turn a false answer into a message.
 */
#include "model/typecheck/typechecker.h"

#include <stdexcept>
#include <vector>

namespace ZEPH
{
    namespace
    {
        type_t typeOf(const expr_t& e)
        {
            // An empty expression gives a default type_t, so the type predicates below can be
            // asked without testing for empty first.
            return e.empty() ? type_t() : e.getType();
        }
    }

    bool hasVoidType(const expr_t& e)
    {
        return typeOf(e).is(VOID_TYPE);
    }

    bool hasDoubleType(const expr_t& e)
    {
        type_t t = typeOf(e);
        return t.is(DOUBLE) || t.is(DOUBLE_VALUE);
    }

    bool hasIntegralType(const expr_t& e)
    {
        return typeOf(e).isIntegral();
    }

    bool hasIntegerType(const expr_t& e)
    {
        return typeOf(e).is(INT);
    }

    bool hasClockType(const expr_t& e)
    {
        return typeOf(e).is(CLOCK);
    }

    bool hasDiffType(const expr_t& e)
    {
        return typeOf(e).is(DIFF);
    }

    bool hasInvariantType(const expr_t& e)
    {
        return typeOf(e).isInvariant();
    }

    bool hasInvariantWithRateType(const expr_t& e)
    {
        // Plain invariants count as well, so that typeAnd can join one with a rate condition and
        // call the result INVARIANT_WITH_RATE.
        type_t t = typeOf(e);
        return t.isInvariant() || t.is(INVARIANT_WITH_RATE);
    }

    bool hasGuardType(const expr_t& e)
    {
        return typeOf(e).isGuard();
    }

    bool hasConstraintType(const expr_t& e)
    {
        return typeOf(e).isConstraint();
    }

    bool hasFormulaType(const expr_t& e)
    {
        return typeOf(e).isFormula();
    }

    bool hasDoubleOrClockType(const expr_t& e)
    {
        return hasDoubleType(e) || hasClockType(e);
    }

    bool hasNumberType(const expr_t& e)
    {
        // Clocks are not numbers here; a caller that accepts them has to ask for them separately.
        return hasDoubleType(e) || hasIntegralType(e);
    }

    bool isProcessIdentifier(const expr_t& e)
    {
        return !e.empty() && e.getKind() == IDENTIFIER && typeOf(e).is(PROCESS);
    }

    bool isProcessList(const expr_t& e)
    {
        if (e.empty() || e.getKind() != LIST)
            return false;
        // A list without elements passes, as there is nothing to refuse.
        for (uint32_t i = 0; i < e.getSize(); ++i)
            if (!isProcessIdentifier(e.getChild(i)))
                return false;
        return true;
    }

    bool isIntegerLiteral(const expr_t& e)
    {
        return !e.empty() && e.getKind() == CONSTANT && typeOf(e).is(INT);
    }

    bool containsStrictClockLowerBound(const expr_t& e)
    {
        // Whether any node qualifies: the order of the visit does not matter,
        // and an explicit stack keeps deep guards off the call stack.
        std::vector<expr_t> open;
        if (!e.empty())
            open.push_back(e);
        while (!open.empty())
        {
            expr_t node = open.back();
            open.pop_back();
            node_kind_t kind = node.getKind();
            // The clock may stand on either side, so 3 < x and x > 3 both match. x >= 3 is not
            // strict and x < 3 is an upper bound, so neither does.
            if (kind == LT && hasIntegralType(node.getChild(0)) && hasClockType(node.getChild(1)))
                return true;
            if (kind == GT && hasClockType(node.getChild(0)) && hasIntegralType(node.getChild(1)))
                return true;
            for (uint32_t i = 0; i < node.getSize(); ++i)
                if (!node.getChild(i).empty())
                    open.push_back(node.getChild(i));
        }
        return false;
    }

    bool isAssignableType(const type_t& type)
    {
        type_t t = type;
        for (;;)
        {
            switch (t.getKind())
            {
            case CLOCK:
            case INT:
            case BOOL:
            case SCALAR:
            case COST:
                return true;
            case RECORD:
                // One unassignable field spoils the whole record, however deeply it is nested.
                for (uint32_t i = 0; i < t.getSize(); ++i)
                    if (!isAssignableType(t.getChild(i)))
                        return false;
                return true;
            default:
                // An array answers for its element type; prefixes, ranges,
                // labels and references for what they wrap.
                if (t.getSize() == 0)
                    return false;
                t = t.getChild(0);
            }
        }
    }

    // Stricter than isAssignableType: only ranges and labels are unwrapped, so arrays, clocks and
    // types under a prefix are refused, also as fields of a record.
    bool isValidReturnType(const type_t& type)
    {
        type_t t = type;
        for (;;)
        {
            switch (t.getKind())
            {
            case INT:
            case BOOL:
            case SCALAR:
                return true;
            case RANGE:
            case LABEL:
                if (t.getSize() == 0)
                    return false;
                t = t.getChild(0);
                break;
            case RECORD:
                for (uint32_t i = 0; i < t.getSize(); ++i)
                    if (!isValidReturnType(t.getChild(i)))
                        return false;
                return true;
            default:
                return false;
            }
        }
    }

    namespace
    {
        bool seenThrough(node_kind_t kind)
        {
            return kind == REF || kind == CONSTANT || kind == META;
        }

        bool sameBounds(const type_t& a, const type_t& b)
        {
            auto [lowerA, upperA] = a.getRange();
            auto [lowerB, upperB] = b.getRange();
            // Both ends must match, so int[0,3] and int[1,3] differ although they share the upper
            // bound.
            return lowerA.equal(lowerB) && upperA.equal(upperB);
        }
    }

    // Walks both types in step, and each pass removes at least one wrapper or returns. The answer
    // is true only when both walks reach SCALAR together with equal labels and bounds on the way.
    bool isSameScalarType(const type_t& first, const type_t& second)
    {
        type_t a = first;
        type_t b = second;
        for (;;)
        {
            // Prefixes are stripped from each side on its own before the kinds are compared, so a
            // constant or a reference on one side alone makes no difference.
            if (seenThrough(a.getKind()) && a.getSize() > 0)
            {
                a = a.getChild(0);
                continue;
            }
            if (seenThrough(b.getKind()) && b.getSize() > 0)
            {
                b = b.getChild(0);
                continue;
            }
            switch (a.getKind())
            {
            case LABEL:
                // Names count: two scalar types under different labels differ even when their
                // bounds are equal.
                if (b.getKind() != LABEL || a.getSize() == 0 || b.getSize() == 0 ||
                    a.getLabel(0) != b.getLabel(0))
                    return false;
                a = a.getChild(0);
                b = b.getChild(0);
                break;
            case SCALAR:
                return b.getKind() == SCALAR;
            case RANGE:
                if (b.getKind() != RANGE || a.getSize() == 0 || b.getSize() == 0 || !sameBounds(a, b))
                    return false;
                a = a.getChild(0);
                b = b.getChild(0);
                break;
            // Integer ranges with equal bounds also end here, because the INT below them is no
            // scalar.
            default:
                return false;
            }
        }
    }

    bool TypeChecker::isEquivalentType(const type_t& a, const type_t& b) const
    {
        static const node_kind_t kinds[] = {INT, BOOL, CLOCK, CHANNEL, RECORD, ARRAY, SCALAR};
        node_kind_t kind = UNKNOWN;
        // The first kind that fits a decides the comparison, and b must be of that kind too.
        for (node_kind_t k : kinds)
            if (a.is(k))
            {
                kind = k;
                break;
            }
        if (kind == UNKNOWN || !b.is(kind))
            return false;
        switch (kind)
        {
        case INT:
            // Bounds are compared as written: 3 and 2+1 differ.
            return !(a.is(RANGE) && b.is(RANGE)) || sameBounds(a, b);
        case BOOL:
        case CLOCK:
            return true;
        case CHANNEL:
        {
            bool urgentA = a.is(URGENT);
            bool urgentB = b.is(URGENT);
            // Once either channel is urgent, both must be, and broadcast is no longer compared.
            if (urgentA || urgentB)
                return urgentA && urgentB;
            return a.is(BROADCAST) == b.is(BROADCAST);
        }
        case RECORD:
        {
            uint32_t n = a.getRecordSize();
            if (n != b.getRecordSize())
                return false;
            // Fields are compared by position, name and type, so the same fields in another order
            // make a different record.
            for (uint32_t i = 0; i < n; ++i)
                if (a.getRecordLabel(i) != b.getRecordLabel(i) || !isEquivalentType(a.getSub(i), b.getSub(i)))
                    return false;
            return true;
        }
        case ARRAY:
        {
            type_t sizeA = a.getArraySize();
            type_t sizeB = b.getArraySize();
            // The index types must be both integers or both scalars; an array indexed by a scalar
            // set never matches one indexed by integers.
            if (sizeA.is(INT) && sizeB.is(INT))
            {
                if (!sameBounds(sizeA, sizeB))
                    return false;
            }
            else if (sizeA.is(SCALAR) && sizeB.is(SCALAR))
            {
                if (!isSameScalarType(sizeA, sizeB))
                    return false;
            }
            else
                return false;
            // Equal sizes are not enough. The element types go through the same test, which also
            // covers arrays of arrays.
            return isEquivalentType(a.getSub(), b.getSub());
        }
        default:  // SCALAR
            return isSameScalarType(a, b);
        }
    }

    bool TypeChecker::isInlineIfCompatible(const type_t& a, const type_t& b) const
    {
        return (a.isIntegral() && b.isIntegral()) || isEquivalentType(a, b);
    }

    bool TypeChecker::isEqualityCompatible(const type_t& a, const type_t& b) const
    {
        // Integral pairs are accepted before bounds come into play, so an int[0,3] can be compared
        // with an int[0,5].
        return (a.isIntegral() && b.isIntegral()) || isEquivalentType(a, b);
    }

    // The order of the arguments matters: a clock takes an integer or a double, but an integer
    // takes neither a double nor a clock. Bounds of integers are not compared, so int[0,3] accepts
    // a value of type int[0,5].
    bool TypeChecker::isAssignmentCompatible(const type_t& target, const type_t& value) const
    {
        if (target.is(CLOCK) &&
            (value.isIntegral() || value.is(DOUBLE) || value.is(DOUBLE_VALUE) || value.is(CLOCK)))
            return true;
        if (target.isIntegral() && value.isIntegral())
            return true;
        return isEquivalentType(target, value);
    }

    std::string messageText(const expr_t& e)
    {
        // The text only decorates an error message, so an expression that cannot be written out
        // gives an empty string and the report still goes ahead. Exceptions of other types pass
        // through.
        try
        {
            return e.toQueryText();
        }
        catch (const std::runtime_error&)
        {
            return "";
        }
    }
}
