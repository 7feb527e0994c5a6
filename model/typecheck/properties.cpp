#include "model/typecheck/typechecker.h"

namespace ZEPH
{
    // Path quantifiers, leads-to, queries, timed I/O expressions and MITL
    // formulas. Their rules are not written yet: such a node keeps the type
    // its builder gave it and counts as well typed.
    bool TypeChecker::typeQuery(const expr_t&)
    {
        return true;
    }

    void TypeChecker::checkProperty(expr_t property)
    {
        checkExpression(property);
    }
}
