#include "model/typecheck/typechecker.h"

namespace ZEPH
{
    // Functions and the statements of their bodies. Their rules are not
    // written yet: a function's body is not visited and its change and read
    // sets stay empty.
    void TypeChecker::visitFunction(funrec_t&)
    {
    }
}
