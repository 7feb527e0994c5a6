/*
 * Runs a reader or parser through a builder that fills the caller's system, then type checks what
 * was built. The four functions that build a system share checkWhenFree, which skips the check
 * after a failed parse. The XML pair returns the reader's result, so 0 can go with errors in the
 * system, while the text pair answers from the error list.
 */
#include "model/typecheck/entry_points.h"

#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"
#include "model/typecheck/typechecker.h"

using namespace ZEPH;

namespace
{
    void checkWhenFree(TimedAutomataSystem* system)
    {
        if (system->hasErrors())
            return;
        TypeChecker checker(system, false);
        system->accept(checker);
    }
}

int buildSystemFromXmlBuffer(std::string_view buffer, TimedAutomataSystem* system, bool newSyntax)
{
    SystemBuilder builder(system);
    int result = readXmlBuffer(buffer, &builder, newSyntax);
    if (result == 0)
        checkWhenFree(system);
    return result;
}

int buildSystemFromXmlFile(const char* filename, TimedAutomataSystem* system, bool newSyntax)
{
    SystemBuilder builder(system);
    int result = readXmlFile(filename, &builder, newSyntax);
    if (result == 0)
        checkWhenFree(system);
    return result;
}

// The parser's own result is not asked: every syntax error is in the list.
bool buildSystemFromTextBuffer(const char* text, TimedAutomataSystem* system, bool newSyntax)
{
    SystemBuilder builder(system);
    parseModelText(text, &builder, newSyntax);
    checkWhenFree(system);
    return !system->hasErrors();
}

bool buildSystemFromTextFile(FILE* file, TimedAutomataSystem* system, bool newSyntax)
{
    SystemBuilder builder(system);
    parseModelFile(file, &builder, newSyntax);
    checkWhenFree(system);
    return !system->hasErrors();
}

expr_t buildExpressionFromText(const char* text, TimedAutomataSystem* system, bool newSyntax)
{
    ExpressionBuilder builder(system);
    parseTextPart(text, &builder, newSyntax, S_EXPRESSION, "");
    expr_t result;
    // Only the first fragment is used. With none, result stays empty, and checkExpression accepts
    // an empty expression.
    if (!builder.getFragments().empty())
        result = builder.getFragments()[0];
    // The test asks the whole system, so an error outside this expression also leaves it
    // unchecked.
    if (!system->hasErrors())
    {
        TypeChecker checker(system, false);
        checker.checkExpression(result);
    }
    return result;
}
