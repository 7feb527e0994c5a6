#include "model/typecheck/typechecker.h"

namespace ZEPH
{
    // Assignments, increments, subscripts, calls, the inline if, the comma
    // and the binders. Their rules are not written yet: such a node keeps
    // the type its builder gave it and counts as well typed.
    bool TypeChecker::typeAssignmentCallOrBinder(const expr_t&)
    {
        return true;
    }
}
