/*
 * Decides which expressions can be written to or bound to a reference, and matches arguments and
 * initialisers against declared types. isParameterCompatible combines isModifiableLValue with the
 * type relations, and checkInitialiser recurses through nested lists and returns the expression to
 * store. The types are read from the expressions, so checkExpression has to run on them first. The
 * const methods only answer; the others report errors or warnings.
 */
#include "model/typecheck/typechecker.h"

#include <vector>

namespace ZEPH
{
    namespace
    {
        // The comparison relies on the assignment kinds standing together in node_kind_t. The post
        // forms are left out, so ++x can count as a place in the two walks below and x++ cannot.
        bool writesItsFirstOperand(node_kind_t kind)
        {
            return (kind >= ASSIGN && kind <= ASSIGN_RSHIFT) || kind == PRE_INCREMENT ||
                   kind == PRE_DECREMENT;
        }
    }

    // Walks inwards to the symbol that would be written: a[i].f goes from DOT to ARRAY to the
    // identifier a, whose type decides. The index plays no part.
    bool TypeChecker::isModifiableLValue(const expr_t& expr) const
    {
        expr_t e = expr;
        while (!e.empty())
        {
            node_kind_t kind = e.getKind();
            if (writesItsFirstOperand(kind))
                return true;
            switch (kind)
            {
            case IDENTIFIER:
                return e.getType().isNonConstant();
            case ARRAY:
                e = e.getChild(0);
                break;
            case DOT:
                // A process's variables cannot be written from outside.
                if (e.getChild(0).getType().is(PROCESS))
                    return false;
                e = e.getChild(0);
                break;
            case INLINE_IF:
                // Either branch may be the one written, so both must be modifiable and of
                // equivalent type.
                return isModifiableLValue(e.getChild(1)) && isModifiableLValue(e.getChild(2)) &&
                       isEquivalentType(e.getChild(1).getType(), e.getChild(2).getType());
            case COMMA:
                e = e.getChild(1);
                break;
            default:
                return false;
            }
        }
        return false;
    }

    // Tells whether the expression names the same place each time. a[2] does, but a[i] only when i
    // is computable at compile time. Constness is not asked, and a conditional is refused because
    // its place depends on the condition.
    bool TypeChecker::isFixedReference(const expr_t& expr) const
    {
        expr_t e = expr;
        while (!e.empty())
        {
            node_kind_t kind = e.getKind();
            if (writesItsFirstOperand(kind) || kind == DOT)
            {
                e = e.getChild(0);
                continue;
            }
            switch (kind)
            {
            case IDENTIFIER:
                return true;
            case COMMA:
                e = e.getChild(1);
                break;
            case ARRAY:
                if (!isCompileTimeComputable(e.getChild(1)))
                    return false;
                e = e.getChild(0);
                break;
            default:
                return false;
            }
        }
        return false;
    }

    bool TypeChecker::isParameterCompatible(const type_t& parameter, const expr_t& argument) const
    {
        type_t type = argument.getType();
        bool reference = parameter.is(REF);
        bool constant = parameter.isConstant();
        bool place = isModifiableLValue(argument);
        // A reference that may be written needs a place to write to.
        if (reference && !constant && !place)
            return false;
        if (parameter.is(CHANNEL) && type.is(CHANNEL))
        {
            // A parameter promises what it may do with the channel: an
            // urgent one takes every channel, a broadcast one every channel
            // that is not urgent, a plain one only plain channels.
            if (parameter.is(URGENT))
                return true;
            if (parameter.is(BROADCAST))
                return !type.is(URGENT);
            return !type.is(URGENT) && !type.is(BROADCAST);
        }
        // A reference works on the caller's own place, so a place of type int[0,5] does not fit a
        // reference to int[0,3]. By value it does, because assignment ignores the bounds.
        if (reference && place)
            return isEquivalentType(parameter, type);
        return isAssignmentCompatible(parameter, type);
    }

    bool TypeChecker::checkParameterCompatible(const type_t& parameter, const expr_t& argument)
    {
        if (isParameterCompatible(parameter, argument))
            return true;
        reportError(argument, "$Incompatible_argument");
        return false;
    }

    // Returns something to store even after an error, so a faulty element still fills its slot and
    // is not reported again as missing.
    expr_t TypeChecker::checkInitialiser(const type_t& type, const expr_t& init)
    {
        if (isAssignmentCompatible(type, init.getType()))
            return init;
        if (init.getKind() != LIST)
        {
            reportError(init, "$Invalid_initialiser");
            return init;
        }
        type_t written = init.getType();
        uint32_t n = init.getSize();
        if (type.is(ARRAY))
        {
            type_t element = type.getSub();
            std::vector<expr_t> elements;
            for (uint32_t i = 0; i < n; ++i)
            {
                const expr_t& value = init.getChild(i);
                if (!written.getRecordLabel(i).empty())
                    reportError(value, "$Field_name_not_allowed_in_array_initialiser");
                elements.push_back(checkInitialiser(element, value));
            }
            return expr_t::createNary(LIST, elements, init.getPosition(), type);
        }
        // Any other type counts as a record without fields.
        uint32_t fields = type.is(RECORD) ? type.getRecordSize() : 0;
        std::vector<expr_t> slots(fields);
        uint32_t next = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            const expr_t& value = init.getChild(i);
            const std::string label = written.getRecordLabel(i);
            if (!label.empty())
            {
                // Without fields the type may be no record at all, so findLabel is not asked.
                int32_t field = fields > 0 ? type.findLabel(label) : -1;
                if (field < 0)
                {
                    reportError(value, "$Unknown_field");
                    break;
                }
                next = static_cast<uint32_t>(field);
            }
            // With fields a, b and c, the list {b: 1, 2} puts 1 in slot 1 and 2 in slot 2, and
            // slot 0 stays empty. A further element would find next at 3 and be refused.
            if (next >= fields)
            {
                reportError(value, "$Too_many_elements_in_initialiser");
                break;
            }
            // The first value for a field is kept; a repeated one is reported and dropped, and
            // counting goes on after that field.
            if (!slots[next].empty())
                reportError(value, "$Multiple_initialisers_for_field");
            else
                slots[next] = checkInitialiser(type.getSub(next), value);
            // An element without a name goes to the field after the
            // previous element's.
            ++next;
        }
        // One message covers all gaps. An early exit from the loop above can leave gaps too, so an
        // unknown field may bring this message as well.
        for (const expr_t& slot : slots)
            if (slot.empty())
            {
                reportError(init, "$Incomplete_initialiser");
                break;
            }
        return expr_t::createNary(LIST, slots, init.getPosition(), type);
    }

    bool TypeChecker::expectBoolean(const expr_t& e)
    {
        if (e.getType().isIntegral())
            return true;
        reportError(e, "$Boolean_expected");
        return false;
    }

    void TypeChecker::warnIfNoEffect(const expr_t& e)
    {
        // In x = 1, y the whole expression has an effect, which would hide the useless right side,
        // so that side is tested on its own.
        if (!e.hasSideEffect())
            reportWarning(e, "$Expression_does_not_have_any_effect");
        else if (e.getKind() == COMMA && !e.getChild(1).hasSideEffect())
            reportWarning(e.getChild(1), "$Expression_does_not_have_any_effect");
    }
}
